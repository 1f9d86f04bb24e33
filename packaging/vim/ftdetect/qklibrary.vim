" QK menu libraries (*.LB): Shift-JIS (CP932) text with CR LF line ends
" and one end mark (Ctrl+Z) after the last line end, which a plain :wq
" must keep. The global 'fileencodings' and 'fileformats' are changed only
" while such a file is read.
autocmd BufReadPre *.LB,*.lb
      \ let s:qk_fencs = &fileencodings | let s:qk_ffs = &fileformats |
      \ set fileencodings=ucs-bom,cp932 fileformats=dos,unix
autocmd BufReadPost *.LB,*.lb
      \ if exists('s:qk_fencs') |
      \   let &fileencodings = s:qk_fencs | let &fileformats = s:qk_ffs |
      \   unlet s:qk_fencs s:qk_ffs |
      \ endif |
      \ setlocal nofixendofline
autocmd BufNewFile *.LB,*.lb setlocal fileencoding=cp932 fileformat=dos nofixendofline

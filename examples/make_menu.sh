#!/bin/sh
# Writes the example library MENU.LB and the page files in PAGES/ beside
# this script, and the same library with English titles in en/: Shift-JIS
# (CP932), CR LF line ends, one end mark (1Ah).
# The text below is UTF-8; edit it here and run this script again.
#
# Rules the text keeps: a line that begins with "/" is an item line, "*" a
# page line, "#" a setting line; everything else is a batch line of the item
# above. Labels are three digits followed by four blanks (the seven-byte
# label field). "%1".."%9" are the parameters asked for; a literal "%" is
# written "%%". P1..P10 hold exactly twenty items each, so pages and
# sections line up; item 201 (index 200) is the editor item.
set -e
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

n=0        # the label of the last item
count=-1   # items in the current section; -1 before the first page line
section=-1
fail() { echo "make_menu.sh: $*" >&2; exit 1; }
item() {
  n=$((n + 1)); count=$((count + 1))
  printf '/%03d    %s\n' "$n" "$1"
  shift
  for line in "$@"; do printf '%s\n' "$line"; done
}
# Simple items: a title and a line that says which item ran.
simple() {
  k=1
  while [ $count -lt 20 ]; do
    item "$1 $k" "ECHO $1 $k を実行しました" PAUSE
    k=$((k + 1))
  done
}
page() {
  if [ $section -ge 1 ] && [ $section -le 10 ] && [ $count -ne 20 ]; then
    fail "section P$section has $count items, not 20"
  fi
  section=$((section + 1)); count=0
  printf '*%s\n' "$1"
}

settings() {
  cat <<'TEXT'
#00 5_R_ 707 C0C
#01 7_R_ 606 B0B
#02 6___
#03 6___
#04 5___ 888 BBB
#05 7___ 006 BBB
#06 6UR_ 0F0
#07 7U__
#08 7___ AAA EEE
#09 5___ 707 C0C
#10 5_R_ 808 D0D
#11 6_R_
#50 01
#51 99
#52 10
#53 30
#54 01
#55 01
#56 01
TEXT
}

files_page() {
  page FILES
  item 'ファイル一覧 (詳しく)' 'ls -la --color=auto' PAUSE
  item 'ファイル一覧 (ツリー, q で終了)' 'if command -v tree >/dev/null; then tree -C -L 2 | less -R; else find . -maxdepth 2 | sort | less; fi'
  item 'フォルダごとの使用量' 'du -sh -- * .[!.]* 2>/dev/null | sort -h' PAUSE
  item 'ディスクの空き' 'df -h -x tmpfs -x devtmpfs' PAUSE
  item 'ファイルを見る (%1=ファイル)' 'less %1'
  item 'ファイルを編集 (%1=ファイル)' '${EDITOR:-vi} %1'
  item 'ファイルを探す (%1=名前の一部)' "find . -iname '*%1*' 2>/dev/null | less"
  item 'コピー (%1=元 %2=先)' 'cp -iv %1 %2' PAUSE
  item '移動・名前の変更 (%1=元 %2=先)' 'mv -iv %1 %2' PAUSE
  item 'フォルダを作る (%1=名前)' 'mkdir -pv %1' PAUSE
  item '削除 (確認あり, %1=ファイル)' 'rm -iv %1' PAUSE
  item 'ファイルの種類と属性 (%1=ファイル)' 'file %1' 'stat %1' PAUSE
  item '行数・単語数・バイト数 (%1=ファイル)' 'wc %1' PAUSE
  item '二つのファイルの差分 (%1 %2)' 'diff -u %1 %2 | less'
  item '先頭の 40 行 (%1=ファイル)' 'head -n 40 %1' PAUSE
  item '末尾を追う (%1=ファイル, Ctrl+C で終了)' 'tail -n 20 -f %1'
  item 'フォルダを移動 (%1=フォルダ)' 'CD %1'
  item 'ホームフォルダへ移動' 'CD %HOME%'
  item '今いるフォルダ' 'pwd' PAUSE
  item '最近変更したファイル' 'ls -lt --color=auto | head -n 20' PAUSE
}

system_page() {
  page SYSTEM
  item 'プロセスの様子 (q で終了)' 'top'
  item 'プロセス一覧' 'ps aux | less'
  item 'プロセスを名前で探す (%1=名前)' 'pgrep -a -- %1' PAUSE
  item 'プロセスを終了 (%1=番号)' 'kill %1' PAUSE
  item 'メモリ' 'free -h' PAUSE
  item '稼働時間と負荷' 'uptime' PAUSE
  item 'カーネルとマシン' 'uname -a' PAUSE
  item 'CPU の情報' 'lscpu | less'
  item 'ディスクとパーティション' 'lsblk' PAUSE
  item 'マウント一覧' 'findmnt | less'
  item 'カーネルのログ' 'dmesg 2>&1 | less'
  item 'システムのログ (末尾)' 'journalctl -e'
  item 'サービスの状態 (%1=サービス名)' 'systemctl status -- %1'
  item 'ログイン中のユーザ' 'who' PAUSE
  item 'ログインの履歴' 'last | less'
  item '自分のユーザ ID とグループ' 'id' PAUSE
  item '環境変数' 'env | sort | less'
  item '日付と時刻' 'date' PAUSE
  item 'カレンダー (前後の月も)' 'cal -3' PAUSE
  item 'ホスト名' 'hostname' PAUSE
}

net_page() {
  page NET
  item 'IP アドレス' 'ip -brief address' PAUSE
  item '経路表' 'ip route' PAUSE
  item 'インタフェースの統計' 'ip -s link | less'
  item '近くの機器 (ARP)' 'ip neigh' PAUSE
  item '疎通の確認 (%1=ホスト)' 'ping -c 4 %1' PAUSE
  item '経路の追跡 (%1=ホスト)' 'tracepath %1' PAUSE
  item '待ち受けているポート' 'ss -tuln | less'
  item '接続中の通信' 'ss -tunp | less'
  item '名前の解決 (%1=ホスト名)' 'getent hosts %1' PAUSE
  item 'DNS の問い合わせ (%1=ホスト名)' 'host %1' PAUSE
  item 'リゾルバの設定' 'cat /etc/resolv.conf' PAUSE
  item 'hosts ファイル' 'less /etc/hosts'
  item 'HTTP のヘッダ (%1=URL)' 'curl -sSI -- %1' PAUSE
  item 'ダウンロード (%1=URL)' 'curl -LO -- %1' PAUSE
  item 'SSH で接続 (%1=ホスト)' 'ssh %1'
  item 'ファイルを送る (%1=ファイル %2=送り先)' 'scp %1 %2' PAUSE
  item 'フォルダの同期 (%1=元 %2=先)' 'rsync -av --progress %1 %2' PAUSE
  item 'このフォルダを Web で公開 (Ctrl+C で終了)' 'python3 -m http.server 8000'
  item 'ホスト名 (完全な形)' 'hostname -f' PAUSE
  item 'ネットワークの設定 (NetworkManager)' 'nmcli device status' PAUSE
}

dev_page() {
  page DEV
  item 'git: 状態' 'git status' PAUSE
  item 'git: 履歴' 'git log --oneline --graph --decorate -n 200 | less -R'
  item 'git: 差分' 'git diff | less -R'
  item 'git: ステージした差分' 'git diff --cached | less -R'
  item 'git: ブランチ一覧' 'git branch -a -vv' PAUSE
  item 'git: 取り込み' 'git pull --ff-only' PAUSE
  item 'git: コミット (エディタが開きます)' 'git commit'
  item 'git: 退避の一覧' 'git stash list' PAUSE
  item 'git: 誰が書いたか (%1=ファイル)' 'git blame -- %1 | less'
  item 'make' 'make' PAUSE
  item 'make (並列)' 'make -j"$(nproc)"' PAUSE
  item 'make clean' 'make clean' PAUSE
  item 'CMake で構成とビルド' 'cmake -S . -B build && cmake --build build -j"$(nproc)"' PAUSE
  item 'テスト (ctest)' 'ctest --test-dir build --output-on-failure' PAUSE
  item 'Python (対話)' 'python3'
  item 'Python スクリプトを実行 (%1=ファイル)' 'python3 %1' PAUSE
  item 'C をコンパイル (%1=名前, .c なし)' 'cc -Wall -O2 -o %1 %1.c' PAUSE
  item 'デバッガ (%1=プログラム)' 'gdb %1'
  item 'システムコールを追う (%1=コマンド)' 'strace -f -o strace.log %1' 'less strace.log'
  item 'シェルスクリプトの検査 (%1=ファイル)' 'shellcheck %1 | less'
}

text_page() {
  page TEXT
  item '文字列を探す (%1=文字列)' 'grep -rn --color=always -- %1 . | less -R'
  item 'ファイルの中を探す (%1=文字列 %2=ファイル)' 'grep -n -- %1 %2' PAUSE
  item '並べ替えて見る (%1=ファイル)' 'sort %1 | less'
  item '出現回数の多い行 (%1=ファイル)' 'sort %1 | uniq -c | sort -rn | less'
  item '重複した行を除く (%1=ファイル)' "awk '!seen[\$0]++' %1 | less"
  item '行番号つきで見る (%1=ファイル)' 'nl -ba %1 | less'
  item 'Shift-JIS のファイルを見る (%1=ファイル)' 'iconv -f CP932 -t UTF-8 %1 | less'
  item 'Shift-JIS を UTF-8 に (%1=元 %2=先)' 'iconv -f CP932 -t UTF-8 %1 > %2'
  item 'UTF-8 を Shift-JIS に (%1=元 %2=先)' 'iconv -f UTF-8 -t CP932 %1 > %2'
  item '改行を CR LF から LF に (%1=ファイル)' "sed -i.bak 's/\\r\$//' %1"
  item '文字数を数える (%1=ファイル)' 'wc -m %1' PAUSE
  item '16 進ダンプ (%1=ファイル)' 'od -A x -t x1z %1 | less'
  item '単語単位の差分 (%1 %2)' 'git diff --no-index --word-diff %1 %2 | less -R'
  item 'JSON を整形して見る (%1=ファイル)' 'python3 -m json.tool %1 | less'
  item 'CSV を表にして見る (%1=ファイル)' 'column -s, -t < %1 | less -S'
  item '置き換え (%1=前 %2=後 %3=ファイル, .bak を残す)' 'sed -i.bak "s/%1/%2/g" %3'
  item '空行を除いて見る (%1=ファイル)' "grep -v '^\$' %1 | less"
  item '列を切り出す (%1=列番号 %2=ファイル)' 'cut -d, -f%1 %2 | less'
  item 'マニュアル (%1=コマンド)' 'man %1'
  item 'コマンドを探す (%1=キーワード)' 'apropos -- %1 | less'
}

archive_page() {
  page ARCHIVE
  item 'tar.gz を作る (%1=名前 %2=対象)' 'tar czvf %1.tar.gz %2' PAUSE
  item 'tar.gz を展開 (%1=ファイル)' 'tar xzvf %1' PAUSE
  item 'tar.gz の中身 (%1=ファイル)' 'tar tzvf %1 | less'
  item 'tar.xz を作る (%1=名前 %2=対象)' 'tar cJvf %1.tar.xz %2' PAUSE
  item 'tar.xz を展開 (%1=ファイル)' 'tar xJvf %1' PAUSE
  item 'zip を作る (%1=名前 %2=対象)' 'zip -r %1.zip %2' PAUSE
  item 'zip を展開 (%1=ファイル)' 'unzip %1' PAUSE
  item 'zip の中身 (%1=ファイル)' 'unzip -l %1 | less'
  item 'gzip で圧縮 (%1=ファイル)' 'gzip -kv %1' PAUSE
  item 'gzip を戻す (%1=ファイル)' 'gunzip -kv %1' PAUSE
  item 'xz で圧縮 (%1=ファイル)' 'xz -kv %1' PAUSE
  item 'xz を戻す (%1=ファイル)' 'unxz -kv %1' PAUSE
  item 'bzip2 で圧縮 (%1=ファイル)' 'bzip2 -kv %1' PAUSE
  item '圧縮ファイルを見る (%1=ファイル)' 'zless %1'
  item 'SHA-256 (%1=ファイル)' 'sha256sum %1' PAUSE
  item 'MD5 (%1=ファイル)' 'md5sum %1' PAUSE
  item '日付つきの控え (%1=ファイル)' 'cp -av %1 %1.$(date +%%Y%%m%%d)' PAUSE
  item 'フォルダの控え (%1=元 %2=先)' 'rsync -a --delete -v %1 %2' PAUSE
  item 'ファイルを分割 (%1=ファイル)' 'split -b 100M -d %1 %1.part' PAUSE
  item '分割を結合 (%1=名前)' 'cat %1.part* > %1' PAUSE
}

tools_page() {
  page TOOLS
  item '電卓 (quit で終了)' 'bc -lq'
  item '素因数分解 (%1=数)' 'factor %1' PAUSE
  item '一年のカレンダー (%1=年)' 'cal %1 | less'
  item 'タイマー (%1=秒)' 'sleep %1' 'ECHO 時間です' PAUSE
  item 'さいころ (1 から 6)' 'shuf -i 1-6 -n 1' PAUSE
  item 'パスワードを作る' "tr -dc 'A-Za-z0-9' </dev/urandom | head -c 20" 'ECHO.' PAUSE
  item 'UUID を作る' 'cat /proc/sys/kernel/random/uuid' PAUSE
  item '今日は何日目' "date '+%%Y 年の %%j 日目, 第 %%V 週'" PAUSE
  item 'UNIX 時刻' 'date +%%s' PAUSE
  item 'シェル (exit で戻る)' '${SHELL:-/bin/sh}'
  simple 'ツールの例'
}

simple_page() {
  page "$1"
  simple "$2"
}

editor_item() {
  # "+0" is where the selected item's line number goes. A page edit adds
  # the page file's path at the end of the line: qk edit then opens it.
  item 'ライブラリを編集 (XFER)' 'qk edit %QKLIB% +0'
}

keys_section() {
  page KEYS
  editor_item
  # Items run by the keys 1..9 and 0, the keypad's 1..9 and 0, then A..Z.
  item 'キー 1: シェル' '${SHELL:-/bin/sh}'
  item 'キー 2: ファイル一覧' 'ls -la --color=auto' PAUSE
  item 'キー 3: ディスクの空き' 'df -h -x tmpfs -x devtmpfs' PAUSE
  item 'キー 4: プロセス' 'top'
  item 'キー 5: 日付と時刻' 'date' PAUSE
  for k in 6 7 8 9 0; do item "キー $k: (未使用)"; done
  for k in 1 2 3 4 5 6 7 8 9 0; do item "テンキー $k: (未使用)"; done
  item 'キー A: IP アドレス' 'ip -brief address' PAUSE
  for k in B C D; do item "キー $k: (未使用)"; done
  item 'キー E: 環境変数' 'env | sort | less'
  for k in F G H I J K L M N O P Q R S T U V W X Y Z; do item "キー $k: (未使用)"; done
}

idle_section() {
  page IDLE
  # Index 247: run when the menu has been idle for the time-out of #53.
  item '時計 (無操作のとき)' "date '+%%Y年%%m月%%d日 %%H時%%M分%%S秒'" 'sleep 5'
}

library() {
  echo 0101014000C8
  settings
  page SETUP
  files_page
  system_page
  net_page
  dev_page
  text_page
  archive_page
  tools_page
  simple_page MEMO 'メモの例'
  simple_page SAMPLE 'サンプル'
  simple_page EXTRA '予備の項目'
  keys_section
  idle_section
  [ $n -eq 248 ] || fail "the library has $n items, not 248"
}

# A replacement for section P3 (NET): loaded with SHIFT+"?" on page 3.
net_page_file() {
  section=2; n=40; count=0
  printf '*%s\n' NET
  item 'ネットワークの概要' 'ip -brief address' 'ip route' PAUSE
  item 'DNS の設定' 'if command -v resolvectl >/dev/null; then resolvectl status | less; else less /etc/resolv.conf; fi'
  item '疎通の確認 (%1=ホスト)' 'ping -c 4 %1' PAUSE
  item '待ち受けているポートとプログラム' 'ss -tulnp | less'
  item 'HTTP の応答時間 (%1=URL)' "curl -so /dev/null -w '%%{time_total} s\n' -- %1" PAUSE
  item 'SSH で接続 (%1=ホスト)' 'ssh %1'
  item 'SSH の鍵を作る' 'ssh-keygen -t ed25519' PAUSE
  item '公開鍵を見る' 'cat %HOME%/.ssh/id_ed25519.pub' PAUSE
  item 'ファイルを送る (%1=ファイル %2=送り先)' 'scp %1 %2' PAUSE
  item 'フォルダの同期 (%1=元 %2=先)' 'rsync -av --progress %1 %2' PAUSE
  simple 'ネットワークの予備'
  [ $n -eq 60 ] || fail "NET.LB ends at label $n, not 060"
}

# A replacement for section P8 (MEMO): a memo file in the home folder.
memo_page_file() {
  section=7; n=140; count=0
  printf '*%s\n' MEMO
  item 'メモを見る' 'less %HOME%/memo.txt'
  item 'メモを書く' '${EDITOR:-vi} %HOME%/memo.txt'
  item '一行メモを足す (%1=文)' "printf '%%s %%s\n' \"\$(date '+%%m/%%d %%H:%%M')\" \"%1\" >> %HOME%/memo.txt"
  item 'メモを探す (%1=語)' 'grep -n -- %1 %HOME%/memo.txt' PAUSE
  simple 'メモの予備'
  [ $n -eq 160 ] || fail "MEMO.LB ends at label $n, not 160"
}

# UTF-8 text with LF -> Shift-JIS with CR LF and the end mark.
dos() {
  sed 's/$/\r/' "$1" | iconv -f UTF-8 -t CP932 > "$2.new"
  printf '\032' >> "$2.new"
  mv "$2.new" "$2"
}

# The English library: the same lines, each title and Japanese text
# replaced by its line of en/titles.tsv. A text left without English stops
# the script.
english() {
  LC_ALL=C awk -F '\t' '
    NR == FNR { if ($0 !~ /^#/ && NF == 2) en[$1] = $2; next }
    function title(t,   w, n) {
      if (t in en) return en[t]
      if (match(t, / [0-9]+$/) && substr(t, 1, RSTART - 1) in en) return en[substr(t, 1, RSTART - 1)] substr(t, RSTART)
      n = split(t, w, " ")
      if (n == 3 && (w[1] in en) && (w[3] in en)) return en[w[1]] " " w[2] " " en[w[3]]
      return t
    }
    /^\/[0-9][0-9][0-9]    / { print substr($0, 1, 8) title(substr($0, 9)); next }
    /^ECHO .* を実行しました$/ { print "ECHO " title(substr($0, 6, length($0) - 5 - length(" を実行しました"))) " " en["を実行しました"]; next }
    { print ($0 in en) ? en[$0] : $0 }
  ' "$here/en/titles.tsv" "$1" > "$2"
  if LC_ALL=C grep -n '[^ -~]' "$2" >&2; then fail "no English for the lines above ($(basename "$1"))"; fi
}

library > "$tmp/menu.txt"
net_page_file > "$tmp/net.txt"
memo_page_file > "$tmp/memo.txt"
mkdir -p "$here/PAGES" "$here/en/PAGES"
dos "$tmp/menu.txt" "$here/MENU.LB"
dos "$tmp/net.txt" "$here/PAGES/NET.LB"
dos "$tmp/memo.txt" "$here/PAGES/MEMO.LB"
for f in menu net memo; do english "$tmp/$f.txt" "$tmp/$f.en"; done
dos "$tmp/menu.en" "$here/en/MENU.LB"
dos "$tmp/net.en" "$here/en/PAGES/NET.LB"
dos "$tmp/memo.en" "$here/en/PAGES/MEMO.LB"

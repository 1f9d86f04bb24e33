// A temp folder mapped as drive A with a program over it, for the tests that
// go through real files; and a host that answers the error exit's key wait.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/pass.h"
#include "library/loader.h"
#include "library/page_files.h"
#include "library/selection_env.h"
#include "platform/dos.h"
#include "platform/text_plane.h"
#include "tests/support/files.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_dir.h"

namespace qk::test {

class FileTest : public ProgramTest {
 protected:
  void SetUp() override {
    Reset({});
  }

  // A fresh program with drive A on the folder, the given environment and
  // command-line arguments.
  void Reset(std::vector<std::string> env, std::vector<std::string> args = {}) {
    p = std::make_unique<Program>();
    env.push_back("QKDRIVE_A=" + root);
    std::vector<const char*> envp, argv{"qk_exe"};
    for (const auto& e : env) envp.push_back(e.c_str());
    envp.push_back(nullptr);
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    DosInit(p->m, static_cast<int>(argv.size() - 1), argv.data(), envp.data());
    ProgramReset(*p);
    InstallHost(*p);
    // Batch paths as start-up forms them, so an error exit can write its
    // end variant and end with its exit code.
    TakePathsFromEnv(*p);
  }

  void Put(const std::string& name, const std::string& bytes) const {
    WriteFile(Host(name), bytes);
  }
  bool Exists(const std::string& name) const { return FileExists(Host(name)); }
  std::string Get(const std::string& name) const { return ReadFile(Host(name)); }

  InProcessEnd Run(const std::function<void()>& f) { return RunToEnd(*p, f); }

  // Start-up steps 9 and 10 on the library named by dosPath.
  void OpenAndLoad(const char* dosPath) {
    std::strcpy(p->paths.libPath, dosPath);
    p->paths.libPathLen = static_cast<int>(std::strlen(dosPath));
    OpenLibrary(*p);
    LoadLibrary(*p);
    TakeFileSize(*p);
    IndexLibrary(*p);
    ApplyResumeRecord(*p);
    DerivePageDirectory(*p);
  }

};

}  // namespace qk::test

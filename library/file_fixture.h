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

#include "app/program.h"
#include "library/loader.h"
#include "library/page_files.h"
#include "library/selection_env.h"
#include "platform/dos.h"
#include "platform/text_plane.h"
#include "library/test_util.h"
#include "tests/support/shell.h"

namespace qk::test {

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qklib.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    Reset({});
  }
  void TearDown() override { RemoveTree(root_); }

  // A fresh program with drive A on the folder, the given environment and
  // command-line arguments.
  void Reset(std::vector<std::string> env, std::vector<std::string> args = {}) {
    p_ = std::make_unique<Program>();
    env.push_back("QKDRIVE_A=" + root_);
    std::vector<const char*> envp, argv{"qk_exe"};
    for (const auto& e : env) envp.push_back(e.c_str());
    envp.push_back(nullptr);
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    DosInit(p_->m, static_cast<int>(argv.size() - 1), argv.data(), envp.data());
    ProgramReset(*p_);
    InstallHost(*p_);
    // Batch paths as start-up forms them, so an error exit can write its
    // end variant and end with its exit code.
    TakePathsFromEnv(*p_);
  }

  std::string Host(const std::string& name) const { return root_ + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Host(name), std::ios::binary) << bytes;
  }
  bool Exists(const std::string& name) const { return access(Host(name).c_str(), F_OK) == 0; }
  std::string Get(const std::string& name) const {
    std::ifstream in(Host(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  InProcessEnd Run(const std::function<void()>& f) { return RunToEnd(*p_, f); }

  // Start-up steps 9 and 10 on the library named by dosPath.
  void OpenAndLoad(const char* dosPath) {
    std::strcpy(p_->paths.libPath, dosPath);
    p_->paths.libPathLen = static_cast<int>(std::strlen(dosPath));
    OpenLibrary(*p_);
    LoadLibrary(*p_);
    TakeFileSize(*p_);
    IndexLibrary(*p_);
    ApplyResumeRecord(*p_);
    DerivePageDirectory(*p_);
  }

 public:
  std::string root_;
  std::unique_ptr<Program> p_;
};

}  // namespace qk::test

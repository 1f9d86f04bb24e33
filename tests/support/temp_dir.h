// A fresh folder for one test, under the system's temporary folder (TMPDIR),
// removed with everything in it when the object goes. Header-only, so the
// fuzz targets can use it without the test-support library.
#pragma once
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace qk::test {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "qk") {
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (;;) {
      const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
      const std::filesystem::path dir =
          base / (prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + "-" +
                  std::to_string(static_cast<unsigned long long>(now) % 100000));
      std::error_code ec;
      if (std::filesystem::create_directory(dir, ec)) {
        path_ = dir.string();
        return;
      }
      if (ec) throw std::filesystem::filesystem_error("temporary folder", dir, ec);
    }
  }
  // QK_KEEP_TEST_DIR keeps the folder for a look after the test.
  ~TempDir() {
    if (std::getenv("QK_KEEP_TEST_DIR")) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // A path inside the folder.
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

}  // namespace qk::test

/*
 * Gives each test its own host folder, which the code under test reaches through DOS paths and the
 * helpers reach directly as raw bytes. SetUp only makes the folder; the test calls Mount itself,
 * so it can choose a read-only drive, which the helpers can still write to.
 */
#pragma once
// A C: drive in a fresh temporary folder, with FakeHost, for the filter tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dos/dos.h"
#include "host/text_capture.h"
#include "state.h"
#include "support/fake_host.h"

namespace corvane {

class FilterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("corvane-filters-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id and test name may have left.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ec;
    // The error code overload keeps a failed deletion from throwing out of the teardown.
    std::filesystem::remove_all(root_, ec);
  }
  void Mount(bool readOnly = false) {
    MountDrives({DriveSpec{'C', root_.string(), readOnly, false, 1440}}, root_.string());
  }
  void MakeDirs(std::initializer_list<const char*> dirs) {
    for (const char* d : dirs) std::filesystem::create_directories(root_ / d);
  }
  void WriteHostFile(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }
  // A missing file also gives an empty string; a test that must tell the two apart has to ask
  // std::filesystem::exists.
  std::string ReadHostFile(const std::string& name) {
    std::ifstream in(root_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Fills slots from 1 upwards; later slots and the file are not touched.
  void SetFilters(std::initializer_list<const char*> entries) {
    int i = 1;
    for (const char* e : entries) S.FilterList(i++) = e;
  }

  // Every text row of the screen, one line each.
  static std::string ScreenRows() {
    std::string rows;
    for (const std::string& row : ScreenText(M.screen)) rows += row + "\n";
    return rows;
  }

  testing::FakeHost host_;
  std::filesystem::path root_;
};

}  // namespace corvane

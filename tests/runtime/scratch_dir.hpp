// A fixture that runs each test in a fresh temporary directory with the unit
// table reset, and small helpers for files and fatal stops.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "runtime/message.hpp"
#include "runtime/units.hpp"

namespace rt::testing {

class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "rt_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    std::filesystem::current_path(dir_);
    units::reset();
  }
  void TearDown() override {
    units::reset();
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  static std::string slurp(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void spit(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  static bool exists(const std::string& name) { return std::filesystem::exists(name); }

  // Runs f, expects a fatal stop, and returns the screen text it wrote.
  static std::string fatal_text(const std::function<void()>& f) {
    units::open_memory(SCREEN);
    int status = 0;
    try {
      f();
    } catch (const Stop& s) {
      status = s.status;
    }
    EXPECT_EQ(status, 1) << "expected a fatal stop";
    std::string text = units::memory_text(SCREEN);
    units::close(SCREEN);
    return text;
  }

  std::filesystem::path old_;
  std::filesystem::path dir_;
};

}  // namespace rt::testing

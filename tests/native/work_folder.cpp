/*
 * Makes a fresh /tmp folder, created with mkdtemp, the working directory for the object's life;
 * the destructor restores the saved directory, then deletes the folder and its contents. Write,
 * Read and Exists address files by name inside that folder, in binary mode.
 */
#include "work_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kr::testing {

WorkFolder::WorkFolder() {
  previous_ = std::filesystem::current_path().string();
  // mkdtemp rewrites the X's in place, so the pattern has to be a writable array.
  char pattern[] = "/tmp/kr-work-XXXXXX";
  path_ = ::mkdtemp(pattern);
  std::filesystem::current_path(path_);
}

WorkFolder::~WorkFolder() {
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WorkFolder::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
}

std::string WorkFolder::Read(const std::string& name) const {
  std::ifstream file(path_ + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool WorkFolder::Exists(const std::string& name) const {
  return std::filesystem::exists(path_ + "/" + name);
}

}  // namespace kr::testing

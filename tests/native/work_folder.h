// A temporary working folder for tests that read or write files by bare name.
#pragma once

#include <string>

namespace kr::testing {

class WorkFolder {
 public:
  WorkFolder();   // creates the folder and makes it the working directory
  ~WorkFolder();  // restores the working directory and removes the folder
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::string& Path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
  std::string previous_;
};

}  // namespace kr::testing

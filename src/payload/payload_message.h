// How the payload loaders report a file they cannot use: to the observer, with the file's
// name and what is wrong with it.
#pragma once

#include <string>

#include "protocol/events.h"

namespace kr {

// Tells the observer; false, so a loader can return it.
inline bool RefuseFile(UploadKind upload, const std::string& name, FileProblem problem) {
  Event refused{EventKind::kFileRefused};
  refused.upload = upload;
  refused.text = name;
  refused.file = problem;
  Notify(refused);
  return false;
}

}  // namespace kr

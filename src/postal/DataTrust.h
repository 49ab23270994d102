#pragma once
// Postal data that another user could have changed is refused, not used: the data folder, the
// postal files in it, the folder of the matching setting and the engine's work folder must be
// trusted (InspectTrust: owned by this user or by root, writable by no one else), as ssh's strict
// modes refuse a key that others can write. For example a data folder of mode 0777 fails with
//   "データのフォルダー「/srv/data」は他のユーザーも書き込めるため、使いません。chmod go-w
//    '/srv/data' で自分だけが書き込めるようにしてください。"

#include <string>
#include <string_view>

#include "stringlist/Errors.h"

namespace sorano {

// A folder or file that another user owns or may write.
class UntrustedDataError : public Error {
 public:
  // `message` is code page 932 text.
  explicit UntrustedDataError(std::string message) : Error("EUntrustedData", std::move(message)) {}
};

// Throws UntrustedDataError, naming the folder as `whatUtf8` ("データのフォルダー") and saying what
// to do, when a folder stands at `folder` that is not trusted. A missing folder passes.
void RequireTrustedFolder(const std::string& folder, std::string_view whatUtf8);

// Throws UntrustedDataError when a file stands at `path` that is not trusted; a missing one
// passes.
void RequireTrustedFile(const std::string& path);

// RequireTrustedFolder of the folder of the postal file `csvPath` ("データのフォルダー"), and
// RequireTrustedFile of that file and of those kept beside it: its prepared form and edition,
// their staged forms (StagedPathFor), and the business offices' JIGYOSYO.CSV with its edition.
void RequireTrustedPostalData(const std::string& csvPath);

}  // namespace sorano

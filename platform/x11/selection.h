#pragma once

// A quick look at the owner of the X clipboard, on our own connection, so that
// an owner that does not answer is noticed before the toolkit waits seconds
// for it.
namespace XSelection {

// True when the clipboard has no owner or its owner answers a request for
// its formats within `milliseconds`; false without an X server.
bool ownerAnswers(int milliseconds);

}  // namespace XSelection

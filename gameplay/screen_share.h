#pragma once
// Hands the frame drawn last to the device's share sheet as one JPEG picture.
namespace sheep {

// `what` names the shared screen in the log lines. Returns at once; the
// sheet's result code is logged when it closes.
void ShareScreenCaptureAsJpeg(const char* what);

}  // namespace sheep

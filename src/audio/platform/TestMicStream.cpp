// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/platform/MicStream.h"

bool TTestMicStream::Open(TCallback callback, std::string& error) {
  if (failOpen) {
    error = "OpenWInDevice OpenDefaultStream: no input device";
    return false;
  }
  callback_ = std::move(callback);
  open_ = true;
  return true;
}

bool TTestMicStream::Start(std::string& error) {
  // Start fails until Open has succeeded, or whenever failStart is set; Stop only clears the
  // started flag.
  if (!open_ || failStart) {
    error = "StartStream: stream not available";
    return false;
  }
  started_ = true;
  return true;
}

bool TTestMicStream::Stop(std::string&) {
  started_ = false;
  return true;
}

bool TTestMicStream::Feed(const int16_t* samples, int frames) {
  if (!started_ || !callback_) return false;
  // A false return from the callback stops the stream, so later Feed calls return false until
  // Start is called again.
  const bool goOn = callback_(samples, frames);
  if (!goOn) started_ = false;
  return goOn;
}

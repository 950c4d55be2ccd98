// Recognising a failed conversion from the encoder's log.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/log_reading.h"

namespace skellivar {

// The failure text of the encoder's log, as FailureOf gives it for a reading of it.
std::string FindEncoderFailure(std::string_view log);
// The failure text of the first phrase of the list that occurs in one of the encoder's own
// messages (exact, case-sensitive; see log_reading.h for what counts as one), or the empty text,
// among messages the log has already been read for (EncoderMessages).
std::string FailureAmong(const std::vector<std::string>& messages);
// The failure text of a log already read: when no decoder reads the picture or the sound the
// conversion takes, the plain reason that names its format ("The video format of this file (AV1)
// cannot be read"), ahead of the phrases that follow from it; else FailureAmong its messages.
std::string FailureOf(const EncoderLogReading& reading);

// True when one of the phrases occurs anywhere in the text, in a message or not: a cheap first
// look for a reader that then reads the whole log with FindEncoderFailure.
bool HoldsFailurePhrase(std::string_view text);

// The phrase without ": " and with its first letter a-z made capital.
std::string TidyFailureText(std::string_view phrase);

}  // namespace skellivar

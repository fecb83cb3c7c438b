// A session record in words, for `coralctl session show` and `diff`. Pure
// functions of the record and its model; names are shown as UTF-8 (the
// record keeps single Latin-1 bytes).
#pragma once

#include <string>
#include <vector>

#include "console/sessions/sessionrecord.h"
#include "console/model/modelinfo.h"

namespace coralctl {

// The record as lines: model, flags, clock, displayed bus; per input its
// name, nominal level and gangs; every monitor send that is open, soloed or
// muted; the pipes and busses with their names; the playback and master
// gangs.
std::vector<std::string> SessionLines(const session::Record& record, const ModelInfo& model);

// The record as one JSON document, every send included.
std::string SessionJson(const session::Record& record, const ModelInfo& model);

// "what: A -> B" for every value that differs between two records of one
// model, by channel and bus, in the order of the record.
std::vector<std::string> SessionDiff(const session::Record& a, const session::Record& b,
                                     const ModelInfo& model);

// A name as shown: Latin-1 bytes to UTF-8, in double quotes.
std::string QuotedName(const std::string& latin1);

}  // namespace coralctl

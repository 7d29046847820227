// The headless program's framing of the page's calls: each line of its standard input is a
// request {"id":N,"cmd":"name","args":{...}}, answered by one line {"id":N,"ok":ANSWER} or
// {"id":N,"err":"text"} on its standard output. The calls go through the bridge as the
// window's page's do.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace zuvan {

class HeadlessApp;

// How many requests may wait for their answers at once; the next line is read once one of them
// is answered.
inline constexpr std::size_t kRequestsInFlight = 256;

// Answers one request line (a blank line is passed over); a line that is no request is
// answered with its own id when it has one, also when the line is refused for text that is not
// UTF-8 (an undecodable file name, as raw bytes or as an escaped lone surrogate), else with
// the id null.
void answer_request_line(std::string_view line, const std::shared_ptr<HeadlessApp>& app);

}  // namespace zuvan

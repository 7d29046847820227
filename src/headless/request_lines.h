// The headless program's framing of the page's calls: each line of its standard input is a
// request {"id":N,"cmd":"name","args":{...}}, answered by one line {"id":N,"ok":ANSWER} or
// {"id":N,"err":"text"} on its standard output. The calls go through the bridge as the
// window's page's do.
#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <string_view>

namespace zuvan {

class HeadlessApp;

// How many requests may wait for their answers at once; the next line is read once one of them
// is answered.
inline constexpr std::size_t kRequestsInFlight = 256;

// The longest request line that is read. The longest a page sends is a save that joins files:
// 100 paths of the most a path holds (4,095 bytes), every byte written as six ("\u001f") in the
// worst case, take 2.4 MiB; with ten added subtitle files and 10,000 marked stretches (about 60
// bytes each) 3.3 MiB. Plain paths of that length take 0.4 MiB. What is past the bound is read
// to the line's end and dropped; the line is refused.
inline constexpr std::size_t kMaxRequestLine = 8 << 20;

// The most values a request may hold. The 10,000 stretches above are 40,000 (an object and its
// three members each), 100 joined files a few hundred. A value of the request's tree takes a
// hundred bytes and more, many times its text: this bounds the tree at some tens of megabytes.
inline constexpr std::size_t kMaxRequestValues = 200'000;

// Answers one request line (a blank line is passed over); a line that is no request is
// answered with its own id when it has one (its first member, say, before a fault, a nesting too
// deep or too many values), also when the line is refused for text that is not UTF-8 (an
// undecodable file name, as raw bytes or as an escaped lone surrogate), else with the id null.
void answer_request_line(std::string_view line, const std::shared_ptr<HeadlessApp>& app);

// Answers every line of `in` until its end, a line longer than kMaxRequestLine with "a request
// is one JSON object: the line is longer than 8 MiB" (and its id when its first bytes hold it).
void answer_request_lines(std::istream& in, const std::shared_ptr<HeadlessApp>& app);

}  // namespace zuvan

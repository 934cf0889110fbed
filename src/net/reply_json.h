#pragma once
// A reply body from outside (a node, the price service) read as JSON, refused when it nests deeper than any reply
// the wallet reads. nlohmann::json parses and frees a tree of any depth, but copies, compares and writes one by
// recursion: a reply nested some hundred thousand levels (a few hundred kilobytes, well under any reply cap)
// would overflow the stack of the first reader that copies it. So the depth is found by a scan of the bytes
// before any tree is built.
#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace corvelle::net {

// The deepest nesting a reply from outside may have. The deepest answer the wallet reads is a node's reply to a
// batch (a list of replies, each an object) whose result is a block with its transactions and their access lists
// (block, transactions, transaction, access list, entry, storage keys): eight levels. Price replies nest two.
// The rest is room for members a service adds of its own (the data of a node's error); a tree this deep is
// copied and walked in a few kilobytes of stack. (Explorer replies are read as a stream that stops past their
// own three levels.)
inline constexpr std::size_t max_reply_nesting = 32;

// True when `text` opens more than `limit` lists or objects inside one another. Brackets inside strings do not
// count (escapes are honoured); the text is not checked to be JSON, so that the scan is one pass over bytes. For
// any JSON text, or any prefix of one that a parser reads before it fails, it counts the depth a parser reaches.
bool nested_deeper_than(std::string_view text, std::size_t limit);

// `body` as a tree; a discarded value when it is not JSON or nests deeper than max_reply_nesting, so that a
// reply nested too deeply is refused wherever one that is not JSON is.
nlohmann::json parse_reply(std::string_view body);

}  // namespace corvelle::net

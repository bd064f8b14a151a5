// A page's content read and replaced outside the live content that
// clients acquire: for passes that must see a change whole or not at all.
// The lock of the page's document is held.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/content/ContentTree.h"

namespace kestrel::engine {
struct Document;
}

namespace kestrel::engine::content {

// The decoded operators of a page's /Contents, as every reader of the page
// takes them: a stream that cannot be read keeps what came before it and
// ends the content there (a repair noted). Together the streams decode to
// no more than one stream may: an array may name one stream many times.
std::string ReadPageStreams(QPDFObjectHandle page, std::vector<Repair>& repairs);

// A private reading of the page's content (its repairs recorded as a
// client's reading records them).
std::shared_ptr<Content> ReadPageContentCopy(PDDoc doc, QPDFObjectHandle page);

// Tells the live content of a page, if one is acquired, that the page's
// content was replaced: it reads the page again on next use.
void PageContentReplaced(Document& document, QPDFObjectHandle page);

// Flate-compressed bytes, as the engine writes content streams.
std::string CompressContent(const std::string& data);

}  // namespace kestrel::engine::content

// XMP packets of documents, worked on as parsed XML (libxml2).
#pragma once

#include <qpdf/QPDF.hh>
#include <string>

namespace kestrel::engine::xmp {

// Callers hold the object layer's lock. Errors are thrown as cos::CosError.

// The decoded bytes of a /Metadata stream, read with the packet's cap and
// the filter-chain limit: kErrBadXMP for a packet too large or that cannot
// be decoded, kErrTooManyFilters for too long a chain.
std::string ReadMetadataStream(QPDFObjectHandle stream);

// Sets a property in the document's packet, when the document has one, to
// keep it in step with an information entry (key without the solidus).
void FollowInfoEntry(QPDF& pdf, const std::string& key, const std::string& utf8Value);

// The information dictionary's text entry, UTF-8; empty when absent.
std::string InfoEntry(QPDF& pdf, const std::string& key);
void SetInfoEntry(QPDF& pdf, const std::string& key, const std::string& utf8Value);

}  // namespace kestrel::engine::xmp

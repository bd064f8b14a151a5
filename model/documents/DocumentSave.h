// Saving a document to a path or to a .NET stream; the document's save
// members forward here. The flags are those of CDocument::Save.
#pragma once

#include <cstdint>
#include <string>

#include "engine/include/KestrelFileSys.h"

namespace kestrel {

class CCancelProc;
class CDocument;
class CDotNetStreamFile;
class CProgressMonitor;

// The monitor and the cancel procedure may be null; they may also close
// the document or delete the facade, which the save then touches no more.
void SaveDocumentToPath(CDocument& document, std::int32_t flags, const std::u16string& path, CProgressMonitor* monitor,
                        CCancelProc* cancel);
void SaveDocumentToStream(CDocument& document, std::int32_t flags, CDotNetStreamFile* stream, ASFileSys fileSystem,
                          CProgressMonitor* monitor, CCancelProc* cancel);
// A compressed document goes to a stream only with CloseAfterSave.
void CheckFlagsForStreamSave(const CDocument& document, std::int32_t flags);

}  // namespace kestrel

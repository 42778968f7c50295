#pragma once
// The document ID that CloseFile gives what it writes, for files the engine's own documents
// cannot make (a trailer with many keys, a cross-reference stream).
#include <string>

namespace pdf_document_id {

// `written`, as the writer made it with its fixed placeholder ID, with that ID replaced as
// CloseFile replaces it: by a hash of every byte. Throws std::runtime_error when the trailer
// (or the cross-reference stream's dictionary) does not hold the placeholder exactly once.
std::string withDocumentId(const std::string& written);

}  // namespace pdf_document_id

// An ordered list of image elements: the pages of a multi-page TIFF, read
// or written, or the single image of another image file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/images/Image.h"
#include "model/images/ImageSave.h"

namespace kestrel {

class CImageCollection {
 public:
  CImageCollection();
  explicit CImageCollection(const std::u16string& path, const CDocument* document = nullptr);
  explicit CImageCollection(const CImage& image);
  ~CImageCollection();
  CImageCollection(const CImageCollection&) = delete;
  CImageCollection& operator=(const CImageCollection&) = delete;

  // Every page of a TIFF, or the one image of another format; with a
  // document, a TIFF's pages are made in it.
  void Load(const std::u16string& path, const CDocument* document);
  // A copy of the image: the same element.
  void Append(const CImage& image);
  std::int32_t GetCount() const { return static_cast<std::int32_t>(images_.size()); }
  CImage GetImage(std::int32_t index) const;
  // TIFF: one page per image in one file; another type: the one image.
  void Save(const std::u16string& path, std::int32_t type) const { Save(path, type, CImageSaveParams()); }
  void Save(const std::u16string& path, std::int32_t type, const CImageSaveParams& params) const;
  // Drops the TIFF being written: the target stays as it was.
  void CloseTiff() const;

 private:
  std::vector<std::shared_ptr<CImage>> images_;
  mutable std::unique_ptr<TiffOutput> tiff_;
};

}  // namespace kestrel

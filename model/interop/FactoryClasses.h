// The classes .NET builds proxies for: one factory callback each, named by
// the class as .NET sees it.
#pragma once

#define KESTREL_FACTORY_CLASSES(X) \
  X(Action) \
  X(Annotation) \
  X(AxialShadingPattern) \
  X(BaseInputNozzle) \
  X(BaseOutputNozzle) \
  X(Bookmark) \
  X(CalGrayColorSpace) \
  X(CalRGBColorSpace) \
  X(CancelProc) \
  X(CircleAnnotation) \
  X(Clip) \
  X(ClosePath) \
  X(Collection) \
  X(CollectionSchema) \
  X(CollectionSchemaField) \
  X(CollectionSortItem) \
  X(Color) \
  X(ColorConvertActions) \
  X(ColorConvertParams) \
  X(ColorSpace) \
  X(ColorValueConverter) \
  X(Container) \
  X(Content) \
  X(CurveTo) \
  X(CurveToV) \
  X(CurveToY) \
  X(DeviceNColorSpace) \
  X(Document) \
  X(DrawParams) \
  X(Element) \
  X(EncodingInfo) \
  X(ExponentialFunction) \
  X(ExtendedGraphicState) \
  X(FileAttachment) \
  X(FileSpecification) \
  X(FlattenTransparencyParams) \
  X(Font) \
  X(Form) \
  X(FreeTextAnnotation) \
  X(Function) \
  X(GoToAction) \
  X(GraphicState) \
  X(Group) \
  X(HighlightAnnotation) \
  X(ICCBasedColorSpace) \
  X(Image) \
  X(ImageCollection) \
  X(ImageSaveParams) \
  X(IndexedColorSpace) \
  X(Ink) \
  X(InkAnnotation) \
  X(JavaStreamFile) \
  X(LabColorSpace) \
  X(LaunchAction) \
  X(Library) \
  X(LineAnnotation) \
  X(LineTo) \
  X(LinkAnnotation) \
  X(LogParams) \
  X(Matrix) \
  X(MoveTo) \
  X(NameTree) \
  X(NamedColorSpace) \
  X(NamedFunction) \
  X(NumberTree) \
  X(OptionalContentConfig) \
  X(OptionalContentContext) \
  X(OptionalContentGroup) \
  X(OptionalContentMembershipDict) \
  X(OptionalContentOrderArray) \
  X(OptionalContentOrderLeaf) \
  X(OptionalContentOrderNode) \
  X(OutputNozzle) \
  X(PDFAConvertParams) \
  X(PDFArray) \
  X(PDFBoolean) \
  X(PDFDict) \
  X(PDFInteger) \
  X(PDFName) \
  X(PDFObject) \
  X(PDFObjectEnumProc) \
  X(PDFOptimizer) \
  X(PDFReal) \
  X(PDFStream) \
  X(PDFString) \
  X(PDFXConvertParams) \
  X(Page) \
  X(PageImageParams) \
  X(PageLabel) \
  X(PageRange) \
  X(PaperSource) \
  X(Path) \
  X(Pattern) \
  X(Point) \
  X(PolyLineAnnotation) \
  X(PolygonAnnotation) \
  X(PostScript) \
  X(PostScriptCalculatorFunction) \
  X(PrintCancelProc) \
  X(PrintParams) \
  X(PrintProgressProc) \
  X(PrintUserParams) \
  X(ProgressMonitor) \
  X(Quad) \
  X(Rect) \
  X(RectSegment) \
  X(Redaction) \
  X(RemoteDestination) \
  X(RemoteGoToAction) \
  X(RenderProgressProc) \
  X(ReportProc) \
  X(Segment) \
  X(SeparationColorSpace) \
  X(SeparationParams) \
  X(SeparationPlate) \
  X(Shading) \
  X(ShadingPattern) \
  X(SquareAnnotation) \
  X(Style) \
  X(StyleTransition) \
  X(Text) \
  X(TextMarkupAnnotation) \
  X(TextRun) \
  X(TextState) \
  X(URIAction) \
  X(UnderlineAnnotation) \
  X(ViewDestination) \
  X(WatermarkParams) \
  X(WatermarkTextParams) \
  X(Word) \
  X(WordFinder) \
  X(WordFinderConfig) \
  X(WordProc) \
  X(XPSConvertParams)

namespace kestrel::interop {

enum class FactoryClass : unsigned {
#define KESTREL_FACTORY_ENUM(name) name,
  KESTREL_FACTORY_CLASSES(KESTREL_FACTORY_ENUM)
#undef KESTREL_FACTORY_ENUM
};

inline constexpr unsigned kFactoryClassCount = 0
#define KESTREL_FACTORY_COUNT(name) +1
    KESTREL_FACTORY_CLASSES(KESTREL_FACTORY_COUNT)
#undef KESTREL_FACTORY_COUNT
    ;

// The class's name as .NET sees it.
const char* FactoryClassName(FactoryClass cls);

}  // namespace kestrel::interop

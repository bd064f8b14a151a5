// The delete exports of the classes the host may be handed, as .NET's
// proxies would call them.
#include "model/annotations/AnnotationExports.h"
#include "model/annotations/FreeTextAnnotationExports.h"
#include "model/annotations/LinkAnnotationExports.h"
#include "model/annotations/PointListAnnotationExports.h"
#include "model/annotations/RedactionExports.h"
#include "model/annotations/ShapeAnnotationExports.h"
#include "model/annotations/TextMarkupAnnotationExports.h"
#include "model/color/ColorConversionExports.h"
#include "model/color/ColorExports.h"
#include "model/color/FunctionExports.h"
#include "model/color/PatternExports.h"
#include "model/color/SeparationExports.h"
#include "model/content/ContainerExports.h"
#include "model/content/ContentExports.h"
#include "model/content/FormExports.h"
#include "model/content/GraphicStateExports.h"
#include "model/content/PathExports.h"
#include "model/content/PostScriptExports.h"
#include "model/content/TextExports.h"
#include "model/content/TextStateExports.h"
#include "model/documents/AttachmentExports.h"
#include "model/documents/DocumentExports.h"
#include "model/documents/DocumentLabelsExports.h"
#include "model/documents/PageExports.h"
#include "model/fonts/FontExports.h"
#include "model/images/ImageExports.h"
#include "model/images/ImageSaveExports.h"
#include "model/interop/CallbackExports.h"
#include "model/interop/GeometryExports.h"
#include "model/interop/LibraryExports.h"
#include "model/interop/StreamExports.h"
#include "model/navigation/BookmarkExports.h"
#include "model/navigation/NavigationExports.h"
#include "model/objects/NameTreeExports.h"
#include "model/objects/PDFContainerExports.h"
#include "model/objects/PDFObjectExports.h"
#include "model/objects/PDFScalarExports.h"
#include "model/objects/PDFStreamExports.h"
#include "model/objects/PDFStringExports.h"
#include "model/optional_content/OptionalContentExports.h"
#include "model/output/ConvertParamsExports.h"
#include "model/output/DrawingExports.h"
#include "model/output/PDFOptimizerExports.h"
#include "model/output/PageImageExports.h"
#include "model/output/PrintExports.h"
#include "model/output/PrintUserParamsExports.h"
#include "model/output/WatermarkExports.h"
#include "model/words/WordExports.h"
#include "tests/host/Host.h"

namespace host {

template <class T, void (*Delete)(T*)>
void DeleteAs(void* object) {
  Delete(static_cast<T*>(object));
}

void RegisterKnownDeleters() {
  using namespace kestrel;
  SetDeleter(FactoryClass::Matrix, &DeleteAs<CMatrix, CSharp_delete_Matrix>);
  SetDeleter(FactoryClass::Point, &DeleteAs<CPoint, CSharp_delete_Point>);
  SetDeleter(FactoryClass::Quad, &DeleteAs<CQuad, CSharp_delete_Quad>);
  SetDeleter(FactoryClass::Rect, &DeleteAs<CRect, CSharp_delete_Rect>);
  SetDeleter(FactoryClass::Library, &DeleteAs<CLibrary, CSharp_delete_Library>);
  SetDeleter(FactoryClass::LogParams, &DeleteAs<CLogParams, CSharp_delete_LogParams>);
  SetDeleter(FactoryClass::Document, &DeleteAs<CDocument, CSharp_delete_Document>);
  SetDeleter(FactoryClass::Page, &DeleteAs<CPage, CSharp_delete_Page>);
  SetDeleter(FactoryClass::DrawParams, &DeleteAs<CDrawParams, CSharp_delete_DrawParams>);
  SetDeleter(FactoryClass::PageLabel, &DeleteAs<CPageLabel, CSharp_delete_PageLabel>);
  SetDeleter(FactoryClass::FileAttachment, &DeleteAs<CFileAttachment, CSharp_delete_FileAttachment>);
  SetDeleter(FactoryClass::CollectionSchemaField,
             &DeleteAs<CCollectionSchemaField, CSharp_delete_CollectionSchemaField>);
  SetDeleter(FactoryClass::CollectionSchema, &DeleteAs<CCollectionSchema, CSharp_delete_CollectionSchema>);
  SetDeleter(FactoryClass::Collection, &DeleteAs<CCollection, CSharp_delete_Collection>);
  SetDeleter(FactoryClass::CollectionSortItem, &DeleteAs<CCollectionSortItem, CSharp_delete_CollectionSortItem>);
  SetDeleter(FactoryClass::NameTree, &DeleteAs<CNameTree, CSharp_delete_NameTree>);
  SetDeleter(FactoryClass::NumberTree, &DeleteAs<CNumberTree, CSharp_delete_NumberTree>);
  for (FactoryClass cls : {FactoryClass::PDFObject, FactoryClass::PDFArray, FactoryClass::PDFBoolean, FactoryClass::PDFDict,
                           FactoryClass::PDFInteger, FactoryClass::PDFName, FactoryClass::PDFReal, FactoryClass::PDFStream,
                           FactoryClass::PDFString}) {
    SetDeleter(cls, &DeleteAs<CPDFObject, CSharp_delete_PDFObject>);
  }
  SetDeleter(FactoryClass::CancelProc, &DeleteAs<CCancelProc, CSharp_delete_CancelProc>);
  SetDeleter(FactoryClass::PrintCancelProc, &DeleteAs<CPrintCancelProc, CSharp_delete_PrintCancelProc>);
  SetDeleter(FactoryClass::RenderProgressProc, &DeleteAs<CRenderProgressProc, CSharp_delete_RenderProgressProc>);
  SetDeleter(FactoryClass::PrintProgressProc, &DeleteAs<CPrintProgressProc, CSharp_delete_PrintProgressProc>);
  SetDeleter(FactoryClass::ReportProc, &DeleteAs<CReportProc, CSharp_delete_ReportProc>);
  SetDeleter(FactoryClass::PDFObjectEnumProc, &DeleteAs<CPDFObjectEnumProc, CSharp_delete_PDFObjectEnumProc>);
  SetDeleter(FactoryClass::ProgressMonitor, &DeleteAs<CProgressMonitor, CSharp_delete_ProgressMonitor>);
  SetDeleter(FactoryClass::PDFArray, &DeleteAs<CPDFArray, CSharp_delete_PDFArray>);
  SetDeleter(FactoryClass::PDFDict, &DeleteAs<CPDFDict, CSharp_delete_PDFDict>);
  SetDeleter(FactoryClass::PDFBoolean, &DeleteAs<CPDFBoolean, CSharp_delete_PDFBoolean>);
  SetDeleter(FactoryClass::PDFInteger, &DeleteAs<CPDFInteger, CSharp_delete_PDFInteger>);
  SetDeleter(FactoryClass::PDFReal, &DeleteAs<CPDFReal, CSharp_delete_PDFReal>);
  SetDeleter(FactoryClass::PDFName, &DeleteAs<CPDFName, CSharp_delete_PDFName>);
  SetDeleter(FactoryClass::PDFString, &DeleteAs<CPDFString, CSharp_delete_PDFString>);
  SetDeleter(FactoryClass::PDFStream, &DeleteAs<CPDFStream, CSharp_delete_PDFStream>);
  SetDeleter(FactoryClass::OutputNozzle, &DeleteAs<OutputNozzle, CSharp_delete_OutputNozzle>);
  SetDeleter(FactoryClass::BaseInputNozzle, &DeleteAs<BaseInputNozzle, CSharp_delete_BaseInputNozzle>);
  SetDeleter(FactoryClass::BaseOutputNozzle, &DeleteAs<BaseOutputNozzle, CSharp_delete_BaseOutputNozzle>);
  SetDeleter(FactoryClass::ColorSpace, &DeleteAs<CColorSpace, CSharp_delete_ColorSpace>);
  SetDeleter(FactoryClass::Pattern, &DeleteAs<CPattern, CSharp_delete_Pattern>);
  SetDeleter(FactoryClass::ShadingPattern, &DeleteAs<CShadingPattern, CSharp_delete_ShadingPattern>);
  SetDeleter(FactoryClass::AxialShadingPattern, &DeleteAs<CAxialShadingPattern, CSharp_delete_AxialShadingPattern>);
  SetDeleter(FactoryClass::Shading, &DeleteAs<CShading, CSharp_delete_Shading>);
  SetDeleter(FactoryClass::NamedColorSpace, &DeleteAs<CNamedColorSpace, CSharp_delete_NamedColorSpace>);
  SetDeleter(FactoryClass::CalGrayColorSpace, &DeleteAs<kestrel::CCalGrayColorSpace, CSharp_delete_CalGrayColorSpace>);
  SetDeleter(FactoryClass::CalRGBColorSpace, &DeleteAs<kestrel::CCalRGBColorSpace, CSharp_delete_CalRGBColorSpace>);
  SetDeleter(FactoryClass::LabColorSpace, &DeleteAs<kestrel::CLabColorSpace, CSharp_delete_LabColorSpace>);
  SetDeleter(FactoryClass::ICCBasedColorSpace,
             &DeleteAs<kestrel::CICCBasedColorSpace, CSharp_delete_ICCBasedColorSpace>);
  SetDeleter(FactoryClass::IndexedColorSpace, &DeleteAs<kestrel::CIndexedColorSpace, CSharp_delete_IndexedColorSpace>);
  SetDeleter(FactoryClass::SeparationColorSpace,
             &DeleteAs<kestrel::CSeparationColorSpace, CSharp_delete_SeparationColorSpace>);
  SetDeleter(FactoryClass::DeviceNColorSpace, &DeleteAs<kestrel::CDeviceNColorSpace, CSharp_delete_DeviceNColorSpace>);
  SetDeleter(FactoryClass::Ink, &DeleteAs<kestrel::CInk, CSharp_delete_Ink>);
  SetDeleter(FactoryClass::SeparationPlate, &DeleteAs<kestrel::CSeparationPlate, CSharp_delete_SeparationPlate>);
  SetDeleter(FactoryClass::SeparationParams, &DeleteAs<kestrel::CSeparationParams, CSharp_delete_SeparationParams>);
  SetDeleter(FactoryClass::ColorValueConverter,
             &DeleteAs<kestrel::CColorValueConverter, CSharp_delete_ColorValueConverter>);
  SetDeleter(FactoryClass::ColorConvertActions,
             &DeleteAs<kestrel::CColorConvertActions, CSharp_delete_ColorConvertActions>);
  SetDeleter(FactoryClass::ColorConvertParams, &DeleteAs<kestrel::CColorConvertParams, CSharp_delete_ColorConvertParams>);
  SetDeleter(FactoryClass::Color, &DeleteAs<CColor, CSharp_delete_Color>);
  SetDeleter(FactoryClass::Annotation, &DeleteAs<CAnnotation, CSharp_delete_Annotation>);
  SetDeleter(FactoryClass::CircleAnnotation, &DeleteAs<kestrel::CCircleAnnotation, CSharp_delete_CircleAnnotation>);
  SetDeleter(FactoryClass::SquareAnnotation, &DeleteAs<kestrel::CSquareAnnotation, CSharp_delete_SquareAnnotation>);
  SetDeleter(FactoryClass::FreeTextAnnotation,
             &DeleteAs<kestrel::CFreeTextAnnotation, CSharp_delete_FreeTextAnnotation>);
  SetDeleter(FactoryClass::LineAnnotation, &DeleteAs<kestrel::CLineAnnotation, CSharp_delete_LineAnnotation>);
  SetDeleter(FactoryClass::LinkAnnotation, &DeleteAs<kestrel::CLinkAnnotation, CSharp_delete_LinkAnnotation>);
  SetDeleter(FactoryClass::PolygonAnnotation, &DeleteAs<kestrel::CPolygonAnnotation, CSharp_delete_PolygonAnnotation>);
  SetDeleter(FactoryClass::PolyLineAnnotation,
             &DeleteAs<kestrel::CPolyLineAnnotation, CSharp_delete_PolyLineAnnotation>);
  SetDeleter(FactoryClass::InkAnnotation, &DeleteAs<kestrel::CInkAnnotation, CSharp_delete_InkAnnotation>);
  SetDeleter(FactoryClass::TextMarkupAnnotation,
             &DeleteAs<kestrel::CTextMarkupAnnotation, CSharp_delete_TextMarkupAnnotation>);
  SetDeleter(FactoryClass::UnderlineAnnotation,
             &DeleteAs<kestrel::CUnderlineAnnotation, CSharp_delete_UnderlineAnnotation>);
  SetDeleter(FactoryClass::HighlightAnnotation,
             &DeleteAs<kestrel::CHighlightAnnotation, CSharp_delete_HighlightAnnotation>);
  SetDeleter(FactoryClass::Redaction, &DeleteAs<kestrel::CRedaction, CSharp_delete_Redaction>);
  SetDeleter(FactoryClass::Function, &DeleteAs<CFunction, CSharp_delete_Function>);
  SetDeleter(FactoryClass::ExponentialFunction, &DeleteAs<CExponentialFunction, CSharp_delete_ExponentialFunction>);
  SetDeleter(FactoryClass::PostScriptCalculatorFunction,
             &DeleteAs<CPostScriptCalculatorFunction, CSharp_delete_PostScriptCalculatorFunction>);
  SetDeleter(FactoryClass::NamedFunction, &DeleteAs<CNamedFunction, CSharp_delete_NamedFunction>);
  SetDeleter(FactoryClass::Element, &DeleteAs<CElement, CSharp_delete_Element>);
  SetDeleter(FactoryClass::Content, &DeleteAs<CContent, CSharp_delete_Content>);
  SetDeleter(FactoryClass::Path, &DeleteAs<kestrel::CPath, CSharp_delete_Path>);
  SetDeleter(FactoryClass::Form, &DeleteAs<kestrel::CForm, CSharp_delete_Form>);
  SetDeleter(FactoryClass::Container, &DeleteAs<kestrel::CContainer, CSharp_delete_Container>);
  SetDeleter(FactoryClass::Group, &DeleteAs<kestrel::CGroup, CSharp_delete_Group>);
  SetDeleter(FactoryClass::PostScript, &DeleteAs<kestrel::CPostScript, CSharp_delete_PostScript>);
  SetDeleter(FactoryClass::Clip, &DeleteAs<kestrel::CClip, CSharp_delete_Clip>);
  SetDeleter(FactoryClass::Text, &DeleteAs<kestrel::CText, CSharp_delete_Text>);
  SetDeleter(FactoryClass::TextRun, &DeleteAs<kestrel::CTextRun, CSharp_delete_TextRun>);
  SetDeleter(FactoryClass::TextState, &DeleteAs<kestrel::CTextState, CSharp_delete_TextState>);
#define KESTREL_SEGMENT_DELETER(kind, code, values) \
  SetDeleter(FactoryClass::kind, &DeleteAs<kestrel::C##kind, CSharp_delete_##kind>);
  KESTREL_SEGMENT_KINDS(KESTREL_SEGMENT_DELETER, , )
#undef KESTREL_SEGMENT_DELETER
  SetDeleter(FactoryClass::GraphicState, &DeleteAs<kestrel::CGraphicState, CSharp_delete_GraphicState>);
  SetDeleter(FactoryClass::ExtendedGraphicState,
             &DeleteAs<kestrel::CExtendedGraphicState, CSharp_delete_ExtendedGraphicState>);
  SetDeleter(FactoryClass::JavaStreamFile, &DeleteAs<JavaStreamFile, CSharp_delete_JavaStreamFile>);
  SetDeleter(FactoryClass::OptionalContentGroup, &DeleteAs<COptionalContentGroup, CSharp_delete_OptionalContentGroup>);
  SetDeleter(FactoryClass::OptionalContentConfig, &DeleteAs<COptionalContentConfig, CSharp_delete_OptionalContentConfig>);
  SetDeleter(FactoryClass::OptionalContentContext,
             &DeleteAs<COptionalContentContext, CSharp_delete_OptionalContentContext>);
  SetDeleter(FactoryClass::OptionalContentMembershipDict,
             &DeleteAs<COptionalContentMembershipDict, CSharp_delete_OptionalContentMembershipDict>);
  SetDeleter(FactoryClass::OptionalContentOrderArray,
             &DeleteAs<COptionalContentOrderArray, CSharp_delete_OptionalContentOrderArray>);
  SetDeleter(FactoryClass::OptionalContentOrderLeaf,
             &DeleteAs<COptionalContentOrderLeaf, CSharp_delete_OptionalContentOrderLeaf>);
  SetDeleter(FactoryClass::OptionalContentOrderNode,
             &DeleteAs<COptionalContentOrderNode, CSharp_delete_OptionalContentOrderNode>);
  SetDeleter(FactoryClass::Action, &DeleteAs<CAction, CSharp_delete_Action>);
  SetDeleter(FactoryClass::GoToAction, &DeleteAs<CGoToAction, CSharp_delete_GoToAction>);
  SetDeleter(FactoryClass::RemoteGoToAction, &DeleteAs<CRemoteGoToAction, CSharp_delete_RemoteGoToAction>);
  SetDeleter(FactoryClass::LaunchAction, &DeleteAs<CLaunchAction, CSharp_delete_LaunchAction>);
  SetDeleter(FactoryClass::URIAction, &DeleteAs<CURIAction, CSharp_delete_URIAction>);
  SetDeleter(FactoryClass::ViewDestination, &DeleteAs<CViewDestination, CSharp_delete_ViewDestination>);
  SetDeleter(FactoryClass::RemoteDestination, &DeleteAs<CRemoteDestination, CSharp_delete_RemoteDestination>);
  SetDeleter(FactoryClass::FileSpecification, &DeleteAs<CFileSpecification, CSharp_delete_FileSpecification>);
  SetDeleter(FactoryClass::Bookmark, &DeleteAs<CBookmark, CSharp_delete_Bookmark>);
  SetDeleter(FactoryClass::Font, &DeleteAs<kestrel::CFont, CSharp_delete_Font>);
  SetDeleter(FactoryClass::EncodingInfo, &DeleteAs<kestrel::CEncodingInfo, CSharp_delete_EncodingInfo>);
  SetDeleter(FactoryClass::Image, &DeleteAs<kestrel::CImage, CSharp_delete_Image>);
  SetDeleter(FactoryClass::ImageSaveParams, &DeleteAs<kestrel::CImageSaveParams, CSharp_delete_ImageSaveParams>);
  SetDeleter(FactoryClass::ImageCollection, &DeleteAs<kestrel::CImageCollection, CSharp_delete_ImageCollection>);
  SetDeleter(FactoryClass::Style, &DeleteAs<kestrel::CStyle, CSharp_delete_Style>);
  SetDeleter(FactoryClass::StyleTransition, &DeleteAs<kestrel::CStyleTransition, CSharp_delete_StyleTransition>);
  SetDeleter(FactoryClass::Word, &DeleteAs<kestrel::CWord, CSharp_delete_Word>);
  SetDeleter(FactoryClass::WordFinder, &DeleteAs<kestrel::CWordFinder, CSharp_delete_WordFinder>);
  SetDeleter(FactoryClass::WordFinderConfig, &DeleteAs<kestrel::WordFinderConfig, CSharp_delete_WordFinderConfig>);
  SetDeleter(FactoryClass::WordProc, &DeleteAs<kestrel::CWordProc, CSharp_delete_WordProc>);
  SetDeleter(FactoryClass::PageRange, &DeleteAs<kestrel::PDPageRange, CSharp_delete_PageRange>);
  SetDeleter(FactoryClass::PrintParams, &DeleteAs<kestrel::CPrintParams, CSharp_delete_PrintParams>);
  SetDeleter(FactoryClass::WatermarkParams, &DeleteAs<kestrel::CWatermarkParams, CSharp_delete_WatermarkParams>);
  SetDeleter(FactoryClass::PrintUserParams, &DeleteAs<kestrel::CPrintUserParams, CSharp_delete_PrintUserParams>);
  SetDeleter(FactoryClass::PaperSource, &DeleteAs<kestrel::CPaperSource, CSharp_delete_PaperSource>);
  SetDeleter(FactoryClass::WatermarkTextParams,
             &DeleteAs<kestrel::CWatermarkTextParams, CSharp_delete_WatermarkTextParams>);
  SetDeleter(FactoryClass::PageImageParams, &DeleteAs<kestrel::CPageImageParams, CSharp_delete_PageImageParams>);
  SetDeleter(FactoryClass::PDFOptimizer, &DeleteAs<kestrel::CPDFOptimizer, CSharp_delete_PDFOptimizer>);
  SetDeleter(FactoryClass::FlattenTransparencyParams,
             &DeleteAs<kestrel::CFlattenTransparencyParams, CSharp_delete_FlattenTransparencyParams>);
  SetDeleter(FactoryClass::XPSConvertParams, &DeleteAs<kestrel::CXPSConvertParams, CSharp_delete_XPSConvertParams>);
  SetDeleter(FactoryClass::PDFAConvertParams,
             &DeleteAs<kestrel::CPDFAConvertParams, CSharp_delete_PDFAConvertParams>);
  SetDeleter(FactoryClass::PDFXConvertParams,
             &DeleteAs<kestrel::CPDFXConvertParams, CSharp_delete_PDFXConvertParams>);
}

}  // namespace host

// The view's stored properties: those of the grid, then "Data", one byte
// that tells which glyph slots hold pictures set by the user.
#include "tree/view/Rootline.h"

void TRootline::DefineProperties(TFiler& filer) {
    TCustGrid::DefineProperties(filer);
    filer.DefineBinaryProperty(
        "Data", [this](TStream& stream) { ReadGlyphSet(stream); },
        [this](TStream& stream) { WriteGlyphSet(stream); }, UserGlyphs_ != 0);
}

void TRootline::WriteGlyphSet(TStream& stream) {
    const auto byte = static_cast<char>(UserGlyphs_);
    stream.Write(&byte, 1);
}

// FinishLoading empties the slots named here that nobody set meanwhile.
void TRootline::ReadGlyphSet(TStream& stream) {
    char byte = 0;
    stream.ReadBuffer(&byte, 1);
    GlyphsToClear_ = static_cast<TGlyphSlots>(byte);
}

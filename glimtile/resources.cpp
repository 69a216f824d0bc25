// The module's resources, found by the layer through the instance handle: icon 100 (drawn
// at build time) and the options dialog's template 500.
#include <iterator>

#include "glimtile.h"

namespace glimtile {

extern const AfxBitmapResource kIconPictures[];
extern const size_t kIconPictureCount;

namespace {

// The title band above the first line (row 23), the three heights between the lines, and
// Cancel below the second line (row 93); OK is the shell's Done key.
constexpr AfxControlTemplate kOptionsControls[] = {
    {AfxControlKind::Picture, IDC_STATIC, u"GlimtileIcon", 0, {4, 3, 20, 19}},
    {AfxControlKind::Static, kTitleControlId, u"Today : Glimtile Options", 0, {26, 3, 236, 20}},
    {AfxControlKind::RadioButton, kSmallButtonId, u"Small (5 pixels)", 0, {8, 28, 200, 46}},
    {AfxControlKind::RadioButton, kMediumButtonId, u"Medium (16 pixels)", 0, {8, 49, 200, 67}},
    {AfxControlKind::RadioButton, kLargeButtonId, u"Large (20 pixels)", 0, {8, 70, 200, 88}},
    {AfxControlKind::Button, IDCANCEL, u"Cancel", 0, {8, 100, 88, 126}},
};

constexpr AfxDialogTemplate kDialogs[] = {
    {kOptionsTemplateId, u"Settings", 0, {0, 26, 240, 294}, kOptionsControls, std::size(kOptionsControls)},
};

}  // namespace

}  // namespace glimtile

AFX_MODULE_RESOURCES = {nullptr,
                        0,
                        glimtile::kDialogs,
                        std::size(glimtile::kDialogs),
                        glimtile::kIconPictures,
                        glimtile::kIconPictureCount};

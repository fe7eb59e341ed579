// Inverts the image in bands of three rows, one band per Continue call, and
// leaves the last column of each band unwritten. Uses 32-bit coordinates.
#include "SamplePlugin.h"

SAMPLE_EXPORT void PluginMain(int16_t selector, FilterRecord* r, intptr_t*, int16_t* result)
{
    *result = noErr;
    const int16_t band = 3;
    // The flag is raised in Parameters, before Start fills the first 32-bit rectangles.
    if (selector == filterSelectorParameters)
        r->bigDocumentData->PluginUsing32BitCoordinates = 1;
    if (selector == filterSelectorStart) {
        // requestRect also sets the planes to 0 through 2, which stay in force for the later
        // bands; only the rectangles change there.
        requestRect(r, 0, band < r->filterRect.bottom ? band : r->filterRect.bottom);
        r->bigDocumentData->inRect32 = {r->inRect.top, r->inRect.left, r->inRect.bottom, r->inRect.right};
        r->bigDocumentData->outRect32 = r->bigDocumentData->inRect32;
    } else if (selector == filterSelectorContinue) {
        auto* big = r->bigDocumentData;
        const auto* in = static_cast<const uint8_t*>(r->inData);
        auto* out = static_cast<uint8_t*>(r->outData);
        const int rows = big->outRect32.bottom - big->outRect32.top;
        const int columns = big->outRect32.right - big->outRect32.left;
        // Rows and columns count from the corner of the current band, not of the image. The fixed
        // step of 3 bytes relies on 8-bit samples with the three requested planes interleaved.
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x + 1 < columns; ++x)
                for (int k = 0; k < 3; ++k)
                    out[y * r->outRowBytes + x * 3 + k] = 255 - in[y * r->inRowBytes + x * 3 + k];
        const int32_t next = big->outRect32.bottom;
        const int32_t height = big->imageSize32.v;
        // With a height of 8 the bands cover rows 0–3, 3–6 and 6–8, upper ends excluded; then next
        // is 8 and empty rectangles ask for nothing more.
        if (next >= height) {
            big->inRect32 = big->outRect32 = {0, 0, 0, 0};
        } else {
            big->inRect32 = {next, 0, next + band < height ? next + band : height, big->imageSize32.h};
            big->outRect32 = big->inRect32;
        }
    }
}

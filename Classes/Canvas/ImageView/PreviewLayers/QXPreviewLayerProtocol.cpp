/*
 * Turns a tile's rectangle in image pixels into the layer area to redraw: at half size, a tile 10
 * pixels wide becomes 5 wide.
 */
#include "Classes/Canvas/ImageView/PreviewLayers/QXPreviewLayerProtocol.h"

QRectF QXPreviewLayerProtocol::dirtyRectForTile(const QRectF& tile, const QSizeF& imageSize, const QRectF& bounds)
{
    if (imageSize == bounds.size())
        return tile.translated(bounds.topLeft());
    if (imageSize.isEmpty())
        return {};
    const double sx = bounds.width() / imageSize.width(), sy = bounds.height() / imageSize.height();
    return { tile.x() * sx, tile.y() * sy, tile.width() * sx, tile.height() * sy };
}

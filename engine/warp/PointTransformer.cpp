/*
 * Folds two geotransforms, output pixel to ground and ground to source pixel, into one set of six
 * coefficients at construction, so each point later costs a single affine evaluation. transform
 * only reads those coefficients, so threads can share one object.
 */
#include "engine/warp/PointTransformer.h"

#include <stdexcept>

namespace engine {

namespace {

// b after a, both geotransforms: pixel → (through a) → (through b).
void compose(const double a[6], const double b[6], double out[6]) {
    out[0] = b[0] + b[1] * a[0] + b[2] * a[3];
    out[1] = b[1] * a[1] + b[2] * a[4];
    out[2] = b[1] * a[2] + b[2] * a[5];
    out[3] = b[3] + b[4] * a[0] + b[5] * a[3];
    out[4] = b[4] * a[1] + b[5] * a[4];
    out[5] = b[4] * a[2] + b[5] * a[5];
}

}  // namespace

bool InvertGeoTransform(const double g[6], double inverse[6]) {
    const double det = g[1] * g[5] - g[2] * g[4];
    // A NaN determinant passes the first test, since NaN != 0 holds; comparing it with itself
    // catches it. On false, inverse is left unwritten.
    if (!(det != 0.0) || det != det) return false;
    inverse[1] = g[5] / det;
    inverse[2] = -g[2] / det;
    inverse[4] = -g[4] / det;
    inverse[5] = g[1] / det;
    // The offsets need the four linear terms above. For {100, 2, 0, 50, 0, -2} they come to -50
    // and 25, so ground (104, 46) gives pixel (2, 2).
    inverse[0] = -(inverse[1] * g[0] + inverse[2] * g[3]);
    inverse[3] = -(inverse[4] * g[0] + inverse[5] * g[3]);
    return true;
}

AffineTransformer::AffineTransformer(const double sourceGeoTransform[6],
                                     const double outputGeoTransform[6]) {
    double inverse[6];
    if (!InvertGeoTransform(sourceGeoTransform, inverse)) {
        throw std::invalid_argument("warp: the source geotransform has no inverse");
    }
    compose(outputGeoTransform, inverse, toSource_);
}

void AffineTransformer::transform(size_t n, double* x, double* y, uint8_t* ok) const {
    const double* t = toSource_;
    for (size_t i = 0; i < n; ++i) {
        // Both inputs are copied first because the y result still needs the old x.
        const double px = x[i];
        const double py = y[i];
        x[i] = t[0] + t[1] * px + t[2] * py;
        y[i] = t[3] + t[4] * px + t[5] * py;
        ok[i] = 1;
    }
}

}  // namespace engine

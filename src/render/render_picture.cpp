// Reading and deriving the picture of a render. The derivation is the program's own
// (core/derive.h); only the number of samples per side may exceed what PIXS holds.
#include "render/render_picture.h"

#include <vector>

#include "calc/fixed.h"
#include "core/derive.h"
#include "core/main_loop.h"
#include "core/program.h"
#include "files/image_file.h"

namespace orvane {

EngineKind RenderPicture::kind() const {
    if (params.SET == 1) {
        return params.CALC == 1 ? EngineKind::JuliaFloat : EngineKind::JuliaFixed;
    }
    return params.CALC == 1 ? EngineKind::MandelbrotFloat : EngineKind::MandelbrotFixed;
}

PictureFile ReadPictureFile(Platform& platform, const std::string& path, Params& params,
                            std::string& reason) {
    // The loader's checks need the screen the file's layout words are checked against; nothing
    // of the scratch program reaches the render but the parameters.
    Program scratch(platform);
    ReadVideoConfig(scratch);
    const ImageFileRead read = ReadCheckedImageFile(scratch, path);
    if (read.outcome == ImageFileRead::Outcome::kCannotOpen) return PictureFile::kCannotOpen;
    if (!read.accepted()) {
        reason = read.refusal;
        return PictureFile::kNotImageFile;
    }
    // The loader takes any SET and CALC, and the program then runs no engine for them; a render
    // would be an empty picture.
    const Params& a = read.contents.params;
    if ((a.SET != 0 && a.SET != 1) || (a.CALC != 0 && a.CALC != 1)) {
        reason = "SET or CALC is neither 0 nor 1";
        return PictureFile::kNotImageFile;
    }
    params = a;
    return PictureFile::kRead;
}

Params PictureParams(const RenderOptions& o) {
    Params a;
    if (o.picture) {
        a.SET = static_cast<std::int16_t>(o.picture->set);
        a.CALC = static_cast<std::int16_t>(o.picture->calc);
        a.ULCX = o.picture->ulcx, a.ULCY = o.picture->ulcy, a.SQSW = o.picture->sqsw;
        a.ITER = static_cast<std::uint8_t>(o.picture->iter);
    }
    if (o.comp) a.COMP = static_cast<std::int16_t>(*o.comp);
    if (o.cmod) a.CMOD = static_cast<std::int16_t>(*o.cmod);
    if (o.conx) a.CONX = *o.conx;
    if (o.cony) a.CONY = *o.cony;
    return a;
}

RenderPicture DerivePicture(const Params& params, int size) {
    RenderPicture r;
    r.params = params;
    r.size = size;
    const bool fixed = params.CALC == 0;
    DeriveIncrements(r.params, size);
    r.switched_to_float = fixed && r.params.CALC == 1;
    // As the main loop sets it whenever a new image starts.
    r.comp_fix = ScaleToFixed(static_cast<double>(r.params.COMP), r.params.fix_bits);
    return r;
}

}  // namespace orvane

// Pictures read from archives: DxImage::Load with an archive and
// LoadSurfaceArchive_Dx, over SAF archives made by the packer's writer and a
// folder archive.
#include "dxdraw/dxsurface/surface_loader.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "lib/archive/archive.h"
#include "lib/combase/com_ptr.h"
#include "lib/exception.h"
#include "tools/picture_writers/picture_writers.h"
#include "tests/dxdraw/surface_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tools/safpack/saf_writer.h"

namespace nesu::DxDraw {
namespace {

using test::Px;
using test::SurfacePtr;

// One row of two 24-bit pixels, stored blue first: 1, 2, 3 becomes 0x030201 and 4, 5, 6 becomes
// 0x060504. The two zeros pad the 6 bytes to a multiple of 4.
const std::vector<uint8_t> kBmp = pictures::WriteBmp({2, 1, 24, 0, 0, 40, {}, {1, 2, 3, 4, 5, 6, 0, 0}});
// One column of two pixels, the upper one opaque and the lower one with alpha 0.
const std::vector<uint8_t> kPng =
    pictures::WritePng({1, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {10, 20, 30, 255, 40, 50, 60, 0}, {}, {}, {}});

// Holds both packed and unpacked entries, and one that can be read but not decoded.
safpack::SafNode Pictures() {
    using safpack::File;
    using safpack::Folder;
    using safpack::Packing;
    return Folder(u"", {Folder(u"bg", {File(u"sky.bmp", kBmp)}),
                        Folder(u"chr", {File(u"face.png", kPng, Packing::Packed),
                                        File(u"old.hbm", safpack::Bytes("HBM\x01 not a picture"), Packing::Packed)})});
}

// Shared by the SAF and folder tests, so both kinds of archive must behave alike. The name differs
// from the stored one in case and uses a backslash, and must still be found.
void ExpectPictures(IArchive* archive) {
    SurfacePtr sky(LoadSurfaceArchive_Dx(archive, u"BG\\Sky.bmp"));
    ASSERT_TRUE(sky);
    // The caller holds the sole reference; the loader keeps none.
    EXPECT_EQ(sky->GetRefCount(), 1u);
    EXPECT_EQ(sky->GetClipRect(), (RECT{0, 0, 2, 1}));
    EXPECT_EQ(Px(*sky, 1, 0), 0x00060504u);
    SurfacePtr face(LoadSurfaceArchive_Dx(archive, u"chr/face.png"));
    ASSERT_TRUE(face);
    // Surfaces store transparency, the reverse of the file's alpha: 255 becomes 0x00 here, and 0
    // becomes 0xFF in the row below. The colours of the transparent pixel are kept.
    EXPECT_EQ(Px(*face, 0, 0), 0x000A141Eu);
    EXPECT_EQ(Px(*face, 0, 1), 0xFF28323Cu);

    DxImage image(32);
    EXPECT_EQ(image.Load(archive, u"chr\\face.png"), 1);
    EXPECT_EQ(image.GetRowCount(), 2);
    // DxImage::Load reports failure by returning 0, for an undecodable picture as well as a
    // missing one; LoadSurfaceArchive_Dx throws instead.
    EXPECT_EQ(image.Load(archive, u"chr/old.hbm"), 0);
    EXPECT_EQ(image.Load(archive, u"chr/none.png"), 0);
}

TEST(SurfaceLoaderTest, PicturesFromSafArchivesOfBothGenerations) {
    test::TempFolder folder;
    for (int generation : {5, 6}) {
        SCOPED_TRACE(generation);
        safpack::SafOptions options;
        options.generation = generation;
        std::string error;
        auto bytes = safpack::BuildSafArchive(Pictures(), options, &error);
        ASSERT_TRUE(bytes) << error;
        const std::string name = "pictures" + std::to_string(generation) + ".saf";
        folder.Write(name, *bytes);
        ComPtr<IArchive> archive(OpenSafArchive(folder.U16(name)));
        ASSERT_TRUE(archive);
        ExpectPictures(archive.get());
    }
}

TEST(SurfaceLoaderTest, PicturesFromAFolderAndFromTheDisk) {
    test::TempFolder folder;
    // The files are lower case on disk, while ExpectPictures asks for "BG\\Sky.bmp".
    folder.Write("data/bg/sky.bmp", kBmp);
    folder.Write("data/chr/face.png", kPng);
    folder.Write("data/chr/old.hbm", std::string("HBM\x01 not a picture"));
    ComPtr<IArchive> archive(OpenDirArchive(folder.U16("data")));
    ASSERT_TRUE(archive);
    ExpectPictures(archive.get());
    // With a null archive the name is taken as a path on the disk.
    SurfacePtr sky(LoadSurfaceArchive_Dx(nullptr, folder.U16("data/bg/sky.bmp")));
    ASSERT_TRUE(sky);
    EXPECT_EQ(Px(*sky, 0, 0), 0x00030201u);
}

TEST(SurfaceLoaderTest, MissingOrUndecodablePicturesThrow) {
    test::TempFolder folder;
    folder.Write("data/chr/old.hbm", std::string("HBM\x01 not a picture"));
    ComPtr<IArchive> archive(OpenDirArchive(folder.U16("data")));
    ASSERT_TRUE(archive);
    // A file that exists but cannot be decoded gives the same "file not found" message as a
    // missing one. The name appears as the caller wrote it, backslash included.
    for (std::u16string_view name : {u"chr\\missing.png", u"chr/old.hbm"}) {
        try {
            LoadSurfaceArchive_Dx(archive.get(), name);
            // Reached if the call returns normally. Without it the test would pass with no
            // exception at all.
            ADD_FAILURE() << "no exception";
        } catch (const ExceptionHandle& e) {
            EXPECT_EQ(e.message_view(), u"LoadSurfaceArchive_Dx: file not found '" + std::u16string(name) + u"'.\n");
            EXPECT_EQ(e.source_view(), u"dxdraw/dxdraw");
            // The line is compared with a fixed number, so the reported value must stay 431 even
            // if the throwing code moves.
            EXPECT_EQ(e.line, 431);
            EXPECT_EQ(e.type, kExceptionError);
            EXPECT_EQ(e.ptr, nullptr);
        }
    }
}

}  // namespace
}  // namespace nesu::DxDraw

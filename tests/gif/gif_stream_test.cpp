// Stream parser: signatures, block walk, bounds, frame records and the list helpers.
#include "gif/gif_stream.h"

#include "tests/support/gif_builder.h"
#include "tests/support/seeded_random.h"
#include "tests/support/test_heap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Parses a copy of bytes held in an allocation of exactly their size, so that any read
// past the end lands outside the allocation (AddressSanitizer reports it).
// ok is 1 exactly when the walk succeeded; palette, count and frames are copies of the
// record's global table and frame list.
struct Parsed {
    GifStatus status;
    int ok;
    // Owns the frame records of the walk. Each test hands it to ReleaseGifStream once the parse
    // may have recorded an image, whether or not the walk succeeded, because records made before a
    // failure stay in the list.
    GifStream stream;
    // Points into buffer rather than at a copy of the table, so it holds only while buffer is
    // neither changed nor destroyed.
    const uint8_t* palette;
    int32_t count;
    // The same list as stream.frames, not a second one: ReleaseGifStream(&p.stream) leaves this
    // pointer dangling, so it must not be followed after the release.
    GifFrame* frames;
    Bytes buffer;
};

// Overwrites out without releasing what it held. A Parsed that is used again must have had its
// stream released first if the earlier walk recorded frames, or those records leak and TearDown
// reports them.
void Parse(const Bytes& bytes, Parsed* out, GifFrameRecords records = GIF_RECORD_FRAMES) {
    out->buffer.assign(bytes.begin(), bytes.end());
    // An empty vector may give either a null or a non-null data pointer. Choosing nullptr here
    // makes the zero-size case the same on each platform.
    out->status = ParseGifStream(out->buffer.empty() ? nullptr : out->buffer.data(),
                                 uint32_t(out->buffer.size()), records, &out->stream);
    out->ok = out->status == GIF_STATUS_OK ? 1 : 0;
    out->palette = out->stream.globalPalette;
    out->count = out->stream.globalCount;
    out->frames = out->stream.frames;
}

// Counts along the next links; a null list gives 0, which is what the walks without images or
// without records rely on.
int CountFrames(const GifFrame* frame) {
    int n = 0;
    for (; frame; frame = frame->next)
        n++;
    return n;
}

// One image of w x h at (left, top) with two data bytes of image data.
void PutTinyImage(Bytes& out, uint32_t left = 0, uint32_t top = 0, uint32_t w = 1, uint32_t h = 1,
                  uint8_t packed = 0) {
    // The geometry is free to disagree with the data, because the walk steps over image data
    // without decoding it: a 65535 x 65535 image with these two bytes still parses.
    PutImageDescriptor(out, left, top, w, h, packed);
    // The low three bits n of the packed byte announce 2^(n+1) entries, so 0x81 gives 1 << 2 = 4
    // entries and 0x80 gives 2.
    if (packed & 0x80)
        PutColourTable(out, 1u << ((packed & 7) + 1));
    // With minimum code size 2 the codes start 3 bits wide, lowest bits first, so 0x44 0x01 reads
    // as 4 (clear), 0, 5 (end): a single pixel of index 0. Without a local table the image takes
    // 10 + 1 + 4 = 15 bytes.
    out.push_back(2);
    PutSubBlocks(out, Bytes{0x44, 0x01});
}

// Signature and screen descriptor of a 10 x 10 screen, 13 bytes. When packed has bit 0x80 set the
// header announces a global table, and the caller has to append it before any block.
Bytes HeaderOnly(uint8_t packed = 0) {
    Bytes out;
    PutHeader(out, 10, 10, packed);
    return out;
}

class GifStreamTest : public ::testing::Test {
  protected:
    // The failure setting and the block count outlive a single test, so the setting is turned off
    // here for the next one. The count must be back at zero, which makes a forgotten release fail
    // the test that forgot it.
    void TearDown() override {
        TestHeapFailAfter(-1);
        EXPECT_EQ(TestHeapLiveBlocks(), 0) << "frame records leaked";
    }
};

TEST_F(GifStreamTest, SignaturesAcceptOnlyGif87aAndGif89a) {
    struct Case {
        const char* signature;
        int accepted;
    };
    // The rejected ones differ from an accepted signature in the letters' case, the version
    // digits, the last letter or the first, so a comparison that skips one of those places is
    // caught.
    const Case cases[] = {{"GIF87a", 1}, {"GIF89a", 1}, {"GIF88a", 0}, {"gif89a", 0},
                          {"GIF89b", 0}, {"GIF8 a", 0}, {"XIF89a", 0}, {"GIF79a", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        Bytes bytes;
        PutHeader(bytes, 1, 1, 0, c.signature);
        bytes.push_back(0x3B);
        // IsGifSignature gets no size and so cannot check for one: its caller has to know that the
        // signature's six bytes are there.
        EXPECT_EQ(IsGifSignature(bytes.data()), c.accepted != 0);
        Parsed p;
        Parse(bytes, &p);
        EXPECT_EQ(p.ok, c.accepted);
        ReleaseGifStream(&p.stream);
    }
}

TEST_F(GifStreamTest, ShortOrNullBuffersFailAndClearTheRecord) {
    GifStream stream;
    // Starting from a non-zero pattern shows that the zeros checked below were written by the
    // failing parse and were not there by luck.
    std::memset(&stream, 0x5A, sizeof stream);
    // The size claims 100 bytes, so only a check of the pointer itself can stop the read.
    EXPECT_EQ(ParseGifStream(nullptr, 100, GIF_RECORD_FRAMES, &stream), GIF_STATUS_FORMAT);
    EXPECT_EQ(stream.screen.width, 0);
    EXPECT_EQ(stream.screen.height, 0);
    EXPECT_EQ(stream.canvas.width, 0);
    EXPECT_EQ(stream.canvas.height, 0);
    EXPECT_EQ(stream.globalPalette, nullptr);
    EXPECT_EQ(stream.globalCount, 0);
    EXPECT_EQ(stream.frames, nullptr);

    Bytes valid = HeaderOnly();
    valid.push_back(0x3B);
    // Sizes 0 to 12 are all short of the 13-byte header. Size 0 also goes through Parse's null
    // pointer.
    for (size_t size = 0; size < 13; size++) {
        SCOPED_TRACE(size);
        Bytes cut(valid.begin(), valid.begin() + long(size));
        Parsed p;
        Parse(cut, &p);
        EXPECT_EQ(p.status, GIF_STATUS_FORMAT);
        EXPECT_EQ(p.stream.screen.width, 0) << "the screen is not read from a short header";
    }
    // A valid 13-byte header with nothing after it: the walk needs one more byte.
    Parsed p;
    Parse(HeaderOnly(), &p);
    EXPECT_EQ(p.ok, 0);
}

// A stream without images is a success for the parser, with the canvas equal to the screen.
// PrepareGifPicture is stricter and answers a stream without images with GIF_STATUS_FORMAT.
TEST_F(GifStreamTest, HeaderAndTrailerSucceedWithoutFrames) {
    Bytes bytes = HeaderOnly();
    bytes.push_back(0x3B);
    Parsed p;
    Parse(bytes, &p);
    EXPECT_EQ(p.ok, 1);
    EXPECT_EQ(p.stream.screen.width, 10);
    EXPECT_EQ(p.stream.screen.height, 10);
    EXPECT_EQ(p.stream.canvas.width, 10);
    EXPECT_EQ(p.stream.canvas.height, 10);
    EXPECT_EQ(p.palette, nullptr);
    EXPECT_EQ(p.count, 0);
    EXPECT_EQ(p.frames, nullptr);
}

TEST_F(GifStreamTest, GlobalColourTableSizesAndBounds) {
    // Packed 0x80: two entries (6 bytes), so the first block is at offset 19.
    Bytes two = HeaderOnly(0x80);
    PutColourTable(two, 2);
    two.push_back(0x3B);
    Parsed p;
    Parse(two, &p);
    EXPECT_EQ(p.ok, 1);
    // The palette is a pointer to offset 13 of the parsed buffer, directly after the header, so
    // the table's bytes are not copied.
    EXPECT_EQ(p.palette, p.buffer.data() + 13);
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(p.buffer.size(), 20u);

    // The trailer inside the table is table data, not a block.
    Bytes inside = HeaderOnly(0x80);
    // These six bytes fill the two-entry table exactly, offsets 13 to 18. The walk then needs a
    // block byte at offset 19, where the data ends, and fails.
    inside.insert(inside.end(), {0x3B, 0x3B, 0x3B, 0x3B, 0x3B, 0x3B});
    // p is parsed into again here without a release, which is sound only because none of the
    // streams in this test holds an image.
    Parse(inside, &p);
    EXPECT_EQ(p.ok, 0);
    EXPECT_EQ(p.count, 2) << "outputs hold what was found before the failure";

    // 256 entries need 13 + 768 bytes and one more for the trailer.
    Bytes full = HeaderOnly(0x87);
    PutColourTable(full, 256);
    Parse(full, &p);
    EXPECT_EQ(p.ok, 0);
    full.push_back(0x3B);
    Parse(full, &p);
    EXPECT_EQ(p.ok, 1);
    EXPECT_EQ(p.count, 256);
}

TEST_F(GifStreamTest, WalkEndingsTable) {
    struct Case {
        const char* what;
        // A tail that runs out of data gives ok 0, yet the first image stays counted, so frames is
        // 1 even in the failing rows.
        Bytes tail; // appended after header + one image
        int ok;
        int frames;
    };
    Bytes second;
    PutTinyImage(second);
    // A byte that starts no block ends the walk successfully where it stands, so the complete
    // image behind it is not recorded and the count stays 1.
    Bytes strayThenImage = {0x0A};
    strayThenImage.insert(strayThenImage.end(), second.begin(), second.end());
    strayThenImage.push_back(0x3B);
    // Zero bytes between blocks are stepped over, both before the second image and before the
    // trailer. Zeros alone do not end a walk: after them it still needs a byte that does, so the
    // tail of only zeros fails.
    Bytes zerosThenImage = {0x00, 0x00, 0x00};
    zerosThenImage.insert(zerosThenImage.end(), second.begin(), second.end());
    zerosThenImage.push_back(0x00);
    zerosThenImage.push_back(0x3B);
    const Case cases[] = {
        {"nothing after the last image", {}, 0, 1},
        {"trailer", {0x3B}, 1, 1},
        {"a single 0x0A", {0x0A}, 1, 1},
        {"a single 0xFF", {0xFF}, 1, 1},
        {"zero bytes only", {0x00, 0x00}, 0, 1},
        {"zero bytes between blocks", zerosThenImage, 1, 2},
        {"a stray byte ends the walk before a second image", strayThenImage, 1, 1},
        {"an extension label at the end", {0x21}, 0, 1},
        {"an extension without terminator", {0x21, 0xFE, 0x02, 'h', 'i'}, 0, 1},
        {"a comment extension, then trailer", {0x21, 0xFE, 0x02, 'h', 'i', 0x00, 0x3B}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = HeaderOnly();
        PutTinyImage(bytes);
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        Parsed p;
        Parse(bytes, &p);
        EXPECT_EQ(p.ok, c.ok);
        EXPECT_EQ(CountFrames(p.frames), c.frames);
        ReleaseGifStream(&p.stream);

        // The same walk without frame records gives the same result.
        Parsed q;
        // q needs no release: a walk with GIF_SKIP_FRAME_RECORDS allocates no records and leaves
        // the list null.
        Parse(bytes, &q, GIF_SKIP_FRAME_RECORDS);
        EXPECT_EQ(q.ok, c.ok);
        EXPECT_EQ(q.frames, nullptr);
    }
}

TEST_F(GifStreamTest, TheRecordSaysWhereAndWhyTheWalkEnds) {
    // Header and a two-entry global table: 19 bytes; the image at 19 takes 9 + 1 + 4.
    Bytes start = HeaderOnly(0x80);
    PutColourTable(start, 2);
    Bytes image;
    PutTinyImage(image);
    // Joins the parts behind the header and its two-entry table, so the first part always begins
    // at offset 19.
    auto with = [&start](std::initializer_list<Bytes> parts) {
        Bytes out = start;
        for (const Bytes& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    // 19 + 15 = 34, the offset of the first byte after the image.
    const size_t imageEnd = 19 + image.size();
    // The packed byte 0x81 announces four entries, 12 bytes, and only 3 follow. The table starts
    // at 19 + 10 = 29, which is the end expected for this row.
    Bytes localTable = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x81, 1, 2, 3};
    struct Case {
        const char* what;
        Bytes bytes;
        GifWalkEnd ending;
        // Rows with another ending still have to name some part; they put GIF_WALK_IN_SCREEN there
        // and it is not compared.
        GifWalkPart part; // with GIF_WALK_CUT_SHORT
        // Where the walk stood when it ended: at the trailer or stray byte itself, or at the start
        // of the piece that could not be read. For 0x21 0xFE 5 'a' that is the size byte, imageEnd
        // + 2; for 0x21 0xFE 1 'a' the sub-block is complete and the missing next size byte is at
        // imageEnd + 4.
        uint32_t end;
        // An image counts only once its data has been walked to the terminator: the rows cut
        // inside a descriptor, local table or image data expect 0.
        uint32_t frames;
    };
    const Case cases[] = {
        {"no signature", Bytes(20, 'x'), GIF_WALK_NOT_A_GIF, GIF_WALK_IN_SCREEN, 0, 0},
        {"six bytes", Bytes(start.begin(), start.begin() + 6), GIF_WALK_CUT_SHORT,
         GIF_WALK_IN_SCREEN, 6, 0},
        {"the global table cut", Bytes(start.begin(), start.begin() + 16), GIF_WALK_CUT_SHORT,
         GIF_WALK_IN_GLOBAL_TABLE, 13, 0},
        {"the trailer", with({image, {0x3B}}), GIF_WALK_TRAILER, GIF_WALK_IN_SCREEN,
         uint32_t(imageEnd), 1},
        {"zeros, then the trailer", with({{0, 0}, image, {0x3B}}), GIF_WALK_TRAILER,
         GIF_WALK_IN_SCREEN, uint32_t(imageEnd + 2), 1},
        {"a byte that starts no block", with({image, {0x0A}}), GIF_WALK_NO_BLOCK,
         GIF_WALK_IN_SCREEN, uint32_t(imageEnd), 1},
        {"no trailer", with({image}), GIF_WALK_CUT_SHORT, GIF_WALK_BEFORE_TRAILER,
         uint32_t(imageEnd), 1},
        {"an introducer at the end", with({image, {0x21}}), GIF_WALK_CUT_SHORT,
         GIF_WALK_IN_EXTENSION, uint32_t(imageEnd), 1},
        {"an extension's sub-block runs past", with({image, {0x21, 0xFE, 5, 'a'}}),
         GIF_WALK_CUT_SHORT, GIF_WALK_IN_EXTENSION, uint32_t(imageEnd + 2), 1},
        {"an extension without terminator", with({image, {0x21, 0xFE, 1, 'a'}}), GIF_WALK_CUT_SHORT,
         GIF_WALK_IN_EXTENSION, uint32_t(imageEnd + 4), 1},
        {"a descriptor cut", with({{0x2C, 0, 0}}), GIF_WALK_CUT_SHORT, GIF_WALK_IN_IMAGE_DESCRIPTOR,
         19, 0},
        {"a local table cut", with({localTable}), GIF_WALK_CUT_SHORT, GIF_WALK_IN_LOCAL_TABLE, 29,
         0},
        {"no code size", with({Bytes(image.begin(), image.begin() + 10)}), GIF_WALK_CUT_SHORT,
         GIF_WALK_IN_IMAGE_DATA, 29, 0},
        {"image data runs past", with({Bytes(image.begin(), image.begin() + 12)}),
         GIF_WALK_CUT_SHORT, GIF_WALK_IN_IMAGE_DATA, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // frameCount, ending and end must not depend on the list, so both modes are held to the
        // same expectations.
        for (GifFrameRecords records : {GIF_RECORD_FRAMES, GIF_SKIP_FRAME_RECORDS}) {
            Parsed p;
            Parse(c.bytes, &p, records);
            EXPECT_EQ(p.stream.ending, c.ending);
            if (c.ending == GIF_WALK_CUT_SHORT) {
                EXPECT_EQ(p.stream.brokenPart, c.part);
            }
            if (c.ending != GIF_WALK_NOT_A_GIF) {
                EXPECT_EQ(p.stream.end, c.end);
            }
            EXPECT_EQ(p.stream.frameCount, c.frames);
            ReleaseGifStream(&p.stream);
        }
    }
}

TEST_F(GifStreamTest, ImageBoundsFailures) {
    struct Case {
        const char* what;
        Bytes image;
    };
    // Eight bytes, where the introducer and the descriptor need ten.
    Bytes cutDescriptor = {0x2C, 0, 0, 0, 0, 1, 0, 1};
    Bytes noCodeSize = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00};
    noCodeSize.pop_back();
    Bytes cutLocalTable = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x81};
    PutColourTable(cutLocalTable, 3); // four entries announced, three present
    Bytes tableThenNothing = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x80};
    PutColourTable(tableThenNothing, 2);
    tableThenNothing.push_back(2); // code size, but no first size byte
    Bytes chainToEnd = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 2};
    // The final false leaves out the zero terminator. The sub-block ends exactly at the end of the
    // buffer, so the walk fails on the next size byte and not inside the data.
    PutSubBlocks(chainToEnd, Bytes{1, 2, 3}, 255, false); // last sub-block reaches the end
    const Case cases[] = {{"descriptor cut short", cutDescriptor},
                          {"no LZW code size", noCodeSize},
                          {"local colour table runs past the end", cutLocalTable},
                          {"no first sub-block size after a local table", tableThenNothing},
                          {"image data without terminator at the end", chainToEnd}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = HeaderOnly();
        bytes.insert(bytes.end(), c.image.begin(), c.image.end());
        Parsed p;
        Parse(bytes, &p);
        EXPECT_EQ(p.ok, 0);
        ReleaseGifStream(&p.stream);
    }
}

TEST_F(GifStreamTest, FrameRecordFields) {
    Bytes bytes = HeaderOnly(0x81);
    PutColourTable(bytes, 4);
    // 13 header bytes and 12 table bytes put the first image at offset 25. The pointers below are
    // checked relative to these two offsets.
    size_t first = bytes.size();
    PutImageDescriptor(bytes, 3, 4, 5, 6, 0x40);
    bytes.push_back(5);
    // A sub-block's size byte reaches only 255, so 300 bytes need a chain of sub-blocks, and
    // finding the second image proves the walk followed it.
    PutSubBlocks(bytes, Bytes(300, 0x11));
    size_t second = bytes.size();
    PutImageDescriptor(bytes, 0, 0, 2, 2, 0x87); // local table of 256 entries
    PutColourTable(bytes, 256);
    bytes.push_back(8);
    PutSubBlocks(bytes, Bytes{0x00});
    bytes.push_back(0x3B);

    Parsed p;
    Parse(bytes, &p);
    ASSERT_EQ(p.ok, 1);
    ASSERT_EQ(CountFrames(p.frames), 2);
    const GifFrame* a = p.frames;
    // The descriptor pointer skips the 0x2C introducer and starts at the left coordinate.
    EXPECT_EQ(a->descriptor, p.buffer.data() + first + 1);
    EXPECT_EQ(FrameLeft(a), 3);
    EXPECT_EQ(FrameTop(a), 4);
    EXPECT_EQ(FrameWidth(a), 5);
    EXPECT_EQ(FrameHeight(a), 6);
    EXPECT_EQ(a->interlaced, 1u);
    EXPECT_EQ(a->localPalette, nullptr);
    EXPECT_EQ(a->localPaletteCount, 0);
    EXPECT_EQ(a->lzwCodeSize, 5);
    // Ten bytes of introducer and descriptor and one of code size come first, so imageData points
    // at the size byte of the first sub-block, not at the first data byte.
    EXPECT_EQ(a->imageData, p.buffer.data() + first + 11);
    EXPECT_EQ(a->transparentIndex, -1);
    EXPECT_EQ(a->disposalMethod, 0);

    const GifFrame* b = a->next;
    EXPECT_EQ(b->interlaced, 0u);
    EXPECT_EQ(b->localPalette, p.buffer.data() + second + 10);
    EXPECT_EQ(b->localPaletteCount, 256);
    EXPECT_EQ(b->lzwCodeSize, 8) << "code size is the byte after the 768 table bytes";
    EXPECT_EQ(b->imageData, p.buffer.data() + second + 10 + 768 + 1);
    EXPECT_EQ(b->next, nullptr);
    ReleaseGifStream(&p.stream);
}

TEST_F(GifStreamTest, GraphicControlAppliesToTheNextImageOnly) {
    struct Case {
        const char* what;
        Bytes body;
        int16_t transparent[2];
        int32_t disposal[2];
    };
    Bytes image;
    PutTinyImage(image);
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    Bytes transparent7Dispose2, dispose3NoTransparency, dispose1Transparent9, comment;
    // The disposal method sits in bits 2 to 4 and the transparency flag in bit 0: 0x09 is binary
    // 01001, giving disposal 2 with the flag set.
    PutGraphicControl(transparent7Dispose2, 0x09, 7);   // disposal 2, transparency on
    PutGraphicControl(dispose3NoTransparency, 0x0C, 5); // disposal 3, bit 0 clear
    PutGraphicControl(dispose1Transparent9, 0x05, 9);   // disposal 1, transparency on
    PutExtension(comment, 0xFE, Bytes{'x', 'y'});
    // A control block whose size byte says 1: its fields are still read at fixed
    // offsets, so the transparent index is the low byte of the next image's left.
    Bytes shortControl = {0x21, 0xF9, 0x01, 0x1D, 0x00}; // disposal 7, transparency on
    // Counted from the control's 0x21, the transparent index lies at offset 6. The short control
    // takes only offsets 0 to 4, so offset 5 is the image's 0x2C and offset 6 its left byte, 0x33.
    // The walk itself still follows the size byte, which is why the image is found at all.
    Bytes imageAt33;
    PutTinyImage(imageAt33, 0x33);

    // The second image expects -1 and 0 unless it has a control of its own, as an image uses up
    // the pending control. A comment in between does not, and a later control replaces the earlier
    // one as a whole.
    const Case cases[] = {
        {"control, image, image", join({transparent7Dispose2, image, image}), {7, -1}, {2, 0}},
        {"control, comment, image",
         join({transparent7Dispose2, comment, image, image}),
         {7, -1},
         {2, 0}},
        {"bit 0 clear keeps -1 but sets disposal",
         join({dispose3NoTransparency, image, image}),
         {-1, -1},
         {3, 0}},
        {"the last of several controls applies",
         join({transparent7Dispose2, dispose1Transparent9, image, image}),
         {9, -1},
         {1, 0}},
        {"each image its own control",
         join({dispose1Transparent9, image, dispose3NoTransparency, image}),
         {9, -1},
         {1, 3}},
        {"block size not trusted", join({shortControl, imageAt33, image}), {0x33, -1}, {7, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = HeaderOnly();
        bytes.insert(bytes.end(), c.body.begin(), c.body.end());
        bytes.push_back(0x3B);
        Parsed p;
        Parse(bytes, &p);
        ASSERT_EQ(p.ok, 1);
        ASSERT_EQ(CountFrames(p.frames), 2);
        EXPECT_EQ(p.frames->transparentIndex, c.transparent[0]);
        EXPECT_EQ(p.frames->disposalMethod, c.disposal[0]);
        EXPECT_EQ(p.frames->next->transparentIndex, c.transparent[1]);
        EXPECT_EQ(p.frames->next->disposalMethod, c.disposal[1]);
        ReleaseGifStream(&p.stream);
    }
}

TEST_F(GifStreamTest, EveryCutOfAValidStreamFails) {
    Bytes bytes = HeaderOnly(0x81);
    PutColourTable(bytes, 4);
    PutGraphicControl(bytes, 0x09, 1);
    PutExtension(bytes, 0xFF, Bytes(20, 'a'));
    PutTinyImage(bytes, 0, 0, 4, 4, 0x80);
    PutTinyImage(bytes, 2, 2, 8, 8, 0x40);
    bytes.push_back(0x3B);
    // Each proper prefix either breaks off inside a block or ends cleanly between two, where the
    // walk still needs one more byte, so no length below the full one may succeed.
    for (size_t size = 0; size < bytes.size(); size++) {
        SCOPED_TRACE(size);
        Parsed p;
        Parse(Bytes(bytes.begin(), bytes.begin() + long(size)), &p);
        EXPECT_EQ(p.ok, 0);
        ReleaseGifStream(&p.stream);
    }
    Parsed whole;
    Parse(bytes, &whole);
    EXPECT_EQ(whole.ok, 1);
    EXPECT_EQ(CountFrames(whole.frames), 2);
    ReleaseGifStream(&whole.stream);
}

TEST_F(GifStreamTest, AFrameRecordThatCannotBeHadFailsTheWalk) {
    Bytes bytes = HeaderOnly();
    PutGraphicControl(bytes, 0x09, 4);
    PutTinyImage(bytes, 1);
    PutTinyImage(bytes, 2);
    PutTinyImage(bytes, 12); // reaches past the 10 x 10 screen
    bytes.push_back(0x3B);
    // Whichever record is missing, the walk stops there with the memory status; the
    // records made before it stay in the list for ReleaseGifStream (TearDown checks that
    // none is left behind).
    for (int64_t missing = 0; missing < 3; missing++) {
        SCOPED_TRACE(missing);
        // The number is how many allocations still succeed: 0 fails the first record, 2 the third.
        // The walk makes one allocation per image, so the list holds exactly that many frames
        // afterwards.
        TestHeapFailAfter(missing);
        Parsed p;
        Parse(bytes, &p);
        TestHeapFailAfter(-1);
        EXPECT_EQ(p.status, GIF_STATUS_MEMORY);
        EXPECT_EQ(CountFrames(p.frames), int(missing));
        ReleaseGifStream(&p.stream);
        EXPECT_EQ(p.stream.frames, nullptr);
    }
    // Without records the walk asks for no memory at all.
    TestHeapFailAfter(0);
    Parsed p;
    Parse(bytes, &p, GIF_SKIP_FRAME_RECORDS);
    EXPECT_EQ(p.status, GIF_STATUS_OK);
    // 12 + 1 = 13: the canvas grows from the descriptors themselves, without the list.
    EXPECT_EQ(p.stream.canvas.width, 13);
}

TEST_F(GifStreamTest, AppendFrameWalksToTheTail) {
    GifFrame* head = AppendFrame(nullptr);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->transparentIndex, -1);
    EXPECT_EQ(head->disposalMethod, 0);
    EXPECT_EQ(head->descriptor, nullptr);
    // The return value is the new record, not the head, so the caller has to keep the head itself.
    GifFrame* second = AppendFrame(head);
    GifFrame* third = AppendFrame(head); // given the head, it still links at the tail
    EXPECT_EQ(head->next, second);
    EXPECT_EQ(second->next, third);
    EXPECT_EQ(third->next, nullptr);
    // With the next allocation failing, AppendFrame returns null and must leave the existing list
    // as it was, still ending at third.
    TestHeapFailAfter(0);
    EXPECT_EQ(AppendFrame(head), nullptr);
    EXPECT_EQ(third->next, nullptr);
    FreeFrameList(head);
    FreeFrameList(nullptr);
}

TEST_F(GifStreamTest, HundredThousandFramesParseInOnePass) {
    Bytes bytes = HeaderOnly();
    // Finding the tail from the head for each image would follow about 100000 * 100000 / 2 = 5
    // billion links. No time is checked, so such a change would show only as a very slow test.
    const int kFrames = 100000;
    for (int i = 0; i < kFrames; i++)
        PutTinyImage(bytes);
    bytes.push_back(0x3B);
    Parsed p;
    Parse(bytes, &p);
    EXPECT_EQ(p.ok, 1);
    EXPECT_EQ(CountFrames(p.frames), kFrames);
    ReleaseGifStream(&p.stream);
}

TEST_F(GifStreamTest, TheWalkGrowsTheCanvasOverEveryFrame) {
    struct Case {
        const char* what;
        // Right and bottom edges count separately, and the canvas takes the largest of each: {0,
        // 9, 1, 2} reaches down to 9 + 2 = 11 and {8, 0, 5, 1} across to 8 + 5 = 13, giving 13 x
        // 11.
        std::vector<std::array<uint32_t, 4>> frames; // left, top, width, height
        int32_t width, height;
    };
    const Case cases[] = {
        {"no frame", {}, 10, 10},
        {"inside the screen", {{0, 0, 10, 10}, {2, 3, 4, 5}}, 10, 10},
        {"wider", {{5, 0, 6, 1}}, 11, 10},
        {"taller, then wider", {{0, 9, 1, 2}, {8, 0, 5, 1}}, 13, 11},
        {"the largest sums of two 16-bit values", {{65535, 65535, 65535, 65535}}, 131070, 131070},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = HeaderOnly();
        for (const auto& f : c.frames)
            PutTinyImage(bytes, f[0], f[1], f[2], f[3]);
        bytes.push_back(0x3B);
        for (GifFrameRecords records : {GIF_RECORD_FRAMES, GIF_SKIP_FRAME_RECORDS}) {
            Parsed p;
            Parse(bytes, &p, records);
            ASSERT_EQ(p.status, GIF_STATUS_OK);
            // The screen keeps the header's size while the canvas grows, so a caller can still
            // tell the two apart.
            EXPECT_EQ(p.stream.screen.width, 10);
            EXPECT_EQ(p.stream.screen.height, 10);
            EXPECT_EQ(p.stream.canvas.width, c.width);
            EXPECT_EQ(p.stream.canvas.height, c.height);
            ReleaseGifStream(&p.stream);
        }
    }
}

TEST_F(GifStreamTest, GrowCanvasToFrames) {
    Bytes bytes = HeaderOnly();
    PutTinyImage(bytes, 90, 45, 20, 10);
    PutTinyImage(bytes, 10, 10, 5, 5);
    PutTinyImage(bytes, 65535, 65535, 65535, 65535);
    bytes.push_back(0x3B);
    Parsed p;
    Parse(bytes, &p);
    ASSERT_EQ(CountFrames(p.frames), 3);
    GifFrame* third = p.frames->next->next;
    // Cuts the huge third frame off so that the first two can be measured alone. It has to be
    // linked back before the release, or its record would leak.
    p.frames->next->next = nullptr;

    CanvasSize size = {100, 50};
    // The second frame ends at 10 + 5 = 15 both ways, inside 100 x 50, so nothing changes.
    GrowCanvasToFrames(&size, p.frames->next); // wholly inside
    EXPECT_EQ(size.width, 100);
    EXPECT_EQ(size.height, 50);
    // The first frame reaches 90 + 20 = 110 and 45 + 10 = 55, past both edges.
    GrowCanvasToFrames(&size, p.frames);
    EXPECT_EQ(size.width, 110);
    EXPECT_EQ(size.height, 55);
    GrowCanvasToFrames(&size, nullptr);
    EXPECT_EQ(size.width, 110);
    GrowCanvasToFrames(&size, third); // sums of two 16-bit values fit in 32 bits
    EXPECT_EQ(size.width, 131070);
    EXPECT_EQ(size.height, 131070);
    p.frames->next->next = third;
    ReleaseGifStream(&p.stream);
}

TEST_F(GifStreamTest, NeedsDefaultPalette) {
    Bytes allLocal = HeaderOnly();
    PutTinyImage(allLocal, 0, 0, 1, 1, 0x80);
    PutTinyImage(allLocal, 0, 0, 1, 1, 0x81);
    // Copied before the trailers are added, so that the image without a table comes ahead of the
    // trailer and is walked.
    Bytes oneWithout = allLocal;
    PutTinyImage(oneWithout);
    allLocal.push_back(0x3B);
    oneWithout.push_back(0x3B);
    Parsed p;
    EXPECT_EQ(NeedsDefaultPalette(nullptr), 0);
    Parse(allLocal, &p);
    EXPECT_EQ(NeedsDefaultPalette(p.frames), 0);
    ReleaseGifStream(&p.stream);
    Parse(oneWithout, &p);
    // One frame without a local table is enough. The function sees only the frame list, so whether
    // the stream has a global table is for its caller to consider.
    EXPECT_EQ(NeedsDefaultPalette(p.frames), 1);
    ReleaseGifStream(&p.stream);
}

TEST_F(GifStreamTest, RandomAndMutatedStreamsStayInBounds) {
    Bytes seed = HeaderOnly(0x81);
    PutColourTable(seed, 4);
    PutGraphicControl(seed, 0x09, 1);
    PutTinyImage(seed, 0, 0, 4, 4, 0x80);
    PutExtension(seed, 0xFE, Bytes(40, 'c'));
    PutTinyImage(seed, 2, 2, 8, 8, 0x40);
    seed.push_back(0x3B);
    // A fixed seed makes each run try the same streams, so a failure can be repeated.
    SeededRandom random(12345);
    for (int round = 0; round < 20000; round++) {
        Bytes bytes = seed;
        int edits = 1 + int(random.Below(8));
        for (int e = 0; e < edits; e++) {
            // The first six bytes are left alone, as a damaged signature would end the walk before
            // any block is read. At most eight edits cannot shrink the seed anywhere near six
            // bytes, so the range stays above zero.
            size_t at = 6 + random.Below(bytes.size() - 6);
            switch (random.Below(3)) {
            case 0:
                bytes[at] = uint8_t(random.Bits());
                break;
            case 1:
                bytes.erase(bytes.begin() + long(at));
                break;
            default:
                bytes.insert(bytes.begin() + long(at), uint8_t(random.Bits()));
                break;
            }
        }
        // Cuts to a random length from 0 to the full size, so short headers and the empty buffer
        // turn up too.
        bytes.resize(random.Below(bytes.size() + 1));
        // AddressSanitizer reports any read past the copy's end; the walk with records
        // and the one without agree on everything but the list.
        Parsed p;
        Parse(bytes, &p);
        Parsed q;
        Parse(bytes, &q, GIF_SKIP_FRAME_RECORDS);
        ASSERT_EQ(q.status, p.status);
        ASSERT_EQ(q.stream.canvas.width, p.stream.canvas.width);
        ASSERT_EQ(q.stream.canvas.height, p.stream.canvas.height);
        ASSERT_EQ(q.count, p.count);
        if (p.ok) {
            // Growing the screen over the finished list must give the canvas that the walk built
            // up image by image, which keeps the two ways of computing it in step.
            CanvasSize grown = p.stream.screen;
            GrowCanvasToFrames(&grown, p.frames);
            ASSERT_EQ(grown.width, p.stream.canvas.width);
            ASSERT_EQ(grown.height, p.stream.canvas.height);
        }
        // Needed in each round, also after a failed walk, since records made before the failure
        // are still held.
        ReleaseGifStream(&p.stream);
    }
}

} // namespace

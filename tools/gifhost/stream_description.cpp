// The block walk behind `gifhost info`, following the GIF89a document's layout.
#include "tools/gifhost/stream_description.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Reading with a bounds check: a read past the end stops the walk with a reason.
struct Walk {
    const std::vector<uint8_t>* bytes;
    size_t at;
    StreamDescription* out;
};

bool Have(const Walk& w, size_t count) {
    return w.bytes->size() - w.at >= count;
}

uint32_t U8(Walk* w) {
    return (*w->bytes)[w->at++];
}

uint32_t U16(Walk* w) {
    uint32_t value = (*w->bytes)[w->at] | uint32_t((*w->bytes)[w->at + 1]) << 8;
    w->at += 2;
    return value;
}

int Break(Walk* w, size_t offset, const std::string& reason) {
    w->out->ended = 0;
    w->out->breakOffset = offset;
    w->out->breakReason = reason;
    return 0;
}

// Steps over a chain of data sub-blocks, appending their data to data when given.
int SubBlocks(Walk* w, const char* what, std::string* data) {
    for (;;) {
        if (!Have(*w, 1))
            return Break(w, w->at, std::string("the stream ends inside the ") + what);
        const size_t length = U8(w);
        if (length == 0)
            return 1;
        if (!Have(*w, length))
            return Break(w, w->at - 1,
                         std::string("a sub-block of the ") + what +
                             " runs past the end of the stream");
        if (data)
            data->append(reinterpret_cast<const char*>(w->bytes->data() + w->at), length);
        w->at += length;
    }
}

uint32_t TableEntries(uint32_t packed) {
    return (packed & 0x80) ? 2u << (packed & 7) : 0;
}

// The graphic control that applies to the next frame.
struct Control {
    int disposal, transparentIndex;
    uint32_t delay;
};

int Extension(Walk* w, Control* control) {
    const size_t start = w->at - 1;
    if (!Have(*w, 1))
        return Break(w, start, "the stream ends after an extension introducer");
    const uint32_t label = U8(w);
    std::string data;
    if (!SubBlocks(w, label == 0xFE ? "comment" : "extension", &data))
        return 0;
    if (label == 0xF9 && data.size() >= 4) {
        const uint8_t* d = reinterpret_cast<const uint8_t*>(data.data());
        control->disposal = (d[0] >> 2) & 7;
        control->delay = d[1] | uint32_t(d[2]) << 8;
        control->transparentIndex = (d[0] & 1) ? d[3] : -1;
    } else if (label == 0xFE) {
        w->out->comments.push_back(data);
    } else if (label == 0xFF && data.size() >= 14 &&
               (data.compare(0, 11, "NETSCAPE2.0") == 0 ||
                data.compare(0, 11, "ANIMEXTS1.0") == 0) &&
               data[11] == 1) {
        w->out->loopCount = int(uint8_t(data[12]) | uint32_t(uint8_t(data[13])) << 8);
    }
    return 1;
}

int Image(Walk* w, Control* control) {
    FrameDescription frame = {};
    frame.offset = w->at - 1;
    if (!Have(*w, 9))
        return Break(w, frame.offset, "the stream ends inside an image descriptor");
    frame.left = U16(w);
    frame.top = U16(w);
    frame.width = U16(w);
    frame.height = U16(w);
    const uint32_t packed = U8(w);
    frame.interlaced = (packed & 0x40) != 0;
    frame.localTableEntries = TableEntries(packed);
    if (!Have(*w, size_t(frame.localTableEntries) * 3))
        return Break(w, w->at, "the stream ends inside a local colour table");
    w->at += size_t(frame.localTableEntries) * 3;
    if (!Have(*w, 1))
        return Break(w, w->at, "the stream ends before an image's LZW minimum code size");
    frame.lzwCodeSize = U8(w);
    frame.disposal = control->disposal;
    frame.transparentIndex = control->transparentIndex;
    frame.delay = control->delay;
    *control = Control{0, -1, 0};
    if (!SubBlocks(w, "image data", nullptr))
        return 0;
    w->out->frames.push_back(frame);
    return 1;
}

void GrowCanvas(StreamDescription* d) {
    d->canvasWidth = d->screenWidth;
    d->canvasHeight = d->screenHeight;
    for (size_t i = 0; i < d->frames.size(); i++) {
        const FrameDescription& f = d->frames[i];
        const uint32_t right = f.left + f.width, bottom = f.top + f.height;
        if (right > d->screenWidth || bottom > d->screenHeight)
            d->growingFrames.push_back(i);
        d->canvasWidth = right > d->canvasWidth ? right : d->canvasWidth;
        d->canvasHeight = bottom > d->canvasHeight ? bottom : d->canvasHeight;
    }
}

// mingw's formatting here is its own C99 one (gnu_printf), which knows %zu.
#ifdef __MINGW32__
#define CHECKED_FORMAT __attribute__((format(gnu_printf, 1, 2)))
#else
#define CHECKED_FORMAT __attribute__((format(printf, 1, 2)))
#endif

std::string Format(const char* format, ...) CHECKED_FORMAT;

std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Printable text of a comment: bytes outside printable ASCII as \xNN.
std::string Printable(const std::string& text) {
    std::string out;
    for (char ch : text) {
        const unsigned char u = static_cast<unsigned char>(ch);
        out += u >= 0x20 && u < 0x7F && ch != '\\' ? std::string(1, ch) : Format("\\x%02X", u);
    }
    return out;
}

std::string JsonText(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        const unsigned char u = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\')
            out += std::string("\\") + ch;
        else if (u < 0x20 || u >= 0x7F)
            out += Format("\\u%04x", u); // each byte as its Latin-1 character
        else
            out += ch;
    }
    return out + "\"";
}

const char* DisposalName(int disposal) {
    switch (disposal) {
    case 0:
        return "none given";
    case 1:
        return "leave in place";
    case 2:
        return "restore to background";
    case 3:
        return "restore to previous";
    default:
        return "reserved";
    }
}

} // namespace

int DescribeStream(const std::vector<uint8_t>& bytes, StreamDescription* out) {
    *out = StreamDescription{};
    out->loopCount = -1;
    if (bytes.size() < 6 || (std::memcmp(bytes.data(), "GIF87a", 6) != 0 &&
                             std::memcmp(bytes.data(), "GIF89a", 6) != 0))
        return 0;
    out->signature.assign(reinterpret_cast<const char*>(bytes.data()), 6);
    Walk w = {&bytes, 6, out};
    Control control = {0, -1, 0};
    if (!Have(w, 7)) {
        Break(&w, 6, "the stream ends inside the logical screen descriptor");
    } else {
        out->screenWidth = U16(&w);
        out->screenHeight = U16(&w);
        const uint32_t packed = U8(&w);
        out->background = U8(&w);
        out->aspect = U8(&w);
        out->globalTableEntries = TableEntries(packed);
        if (!Have(w, size_t(out->globalTableEntries) * 3)) {
            Break(&w, w.at, "the stream ends inside the global colour table");
        } else {
            w.at += size_t(out->globalTableEntries) * 3;
            for (;;) {
                if (!Have(w, 1)) {
                    Break(&w, w.at, "the stream ends without a trailer");
                    break;
                }
                const uint32_t introducer = U8(&w);
                if (introducer == 0x3B) {
                    out->ended = 1;
                    break;
                }
                int walked = 0;
                if (introducer == 0x21)
                    walked = Extension(&w, &control);
                else if (introducer == 0x2C)
                    walked = Image(&w, &control);
                else
                    Break(&w, w.at - 1, Format("an unknown block introducer 0x%02X", introducer));
                if (!walked)
                    break;
            }
        }
    }
    GrowCanvas(out);
    return 1;
}

std::vector<std::string> DescriptionLines(const StreamDescription& d) {
    std::vector<std::string> lines;
    std::string screen =
        Format("%s, logical screen %u x %u, ", d.signature.c_str(), d.screenWidth, d.screenHeight);
    screen += d.globalTableEntries ? Format("global colour table of %u entries, background "
                                            "index %u",
                                            d.globalTableEntries, d.background)
                                   : std::string("no global colour table");
    if (d.aspect)
        screen += Format(", aspect ratio byte %u", d.aspect);
    lines.push_back(screen);
    if (d.loopCount >= 0)
        lines.push_back(d.loopCount == 0 ? std::string("loops for ever")
                                         : Format("loops %d times", d.loopCount));
    for (const std::string& comment : d.comments)
        lines.push_back("comment: \"" + Printable(comment) + "\"");
    for (size_t i = 0; i < d.frames.size(); i++) {
        const FrameDescription& f = d.frames[i];
        std::string line = Format("frame %zu at byte %zu: %u x %u at (%u, %u), ", i + 1, f.offset,
                                  f.width, f.height, f.left, f.top);
        line += f.localTableEntries
                    ? Format("local colour table of %u entries", f.localTableEntries)
                    : std::string("no local colour table");
        line += f.interlaced ? ", interlaced" : "";
        line += Format(", disposal %d (%s)", f.disposal, DisposalName(f.disposal));
        line += f.transparentIndex >= 0 ? Format(", transparent index %d", f.transparentIndex)
                                        : std::string(", no transparency");
        line += Format(", delay %u/100 s, LZW minimum code size %u", f.delay, f.lzwCodeSize);
        lines.push_back(line);
    }
    if (!d.growingFrames.empty()) {
        std::string line = Format("canvas grown from the logical screen to %u x %u by frame",
                                  d.canvasWidth, d.canvasHeight);
        line += d.growingFrames.size() > 1 ? "s" : "";
        for (size_t i = 0; i < d.growingFrames.size(); i++)
            line += Format("%s %zu", i ? "," : "", d.growingFrames[i] + 1);
        lines.push_back(line + (d.growingFrames.size() > 1 ? ", which reach past it"
                                                           : ", which reaches past it"));
    }
    if (!d.ended)
        lines.push_back(Format("the stream breaks at byte %zu: ", d.breakOffset) + d.breakReason);
    return lines;
}

std::string DescriptionJson(const StreamDescription& d) {
    std::string json = "\"signature\":" + JsonText(d.signature);
    json += Format(",\"screen\":{\"width\":%u,\"height\":%u}", d.screenWidth, d.screenHeight);
    json += Format(",\"globalTable\":%u,\"background\":%u,\"aspect\":%u", d.globalTableEntries,
                   d.background, d.aspect);
    json += d.loopCount >= 0 ? Format(",\"loopCount\":%d", d.loopCount) : ",\"loopCount\":null";
    json += ",\"comments\":[";
    for (size_t i = 0; i < d.comments.size(); i++)
        json += (i ? "," : "") + JsonText(d.comments[i]);
    json += "],\"frames\":[";
    for (size_t i = 0; i < d.frames.size(); i++) {
        const FrameDescription& f = d.frames[i];
        json += Format("%s{\"offset\":%zu,\"left\":%u,\"top\":%u,\"width\":%u,\"height\":%u,"
                       "\"localTable\":%u,\"interlaced\":%s,\"disposal\":%d,"
                       "\"transparentIndex\":%d,\"delay\":%u,\"lzwMinimumCodeSize\":%u}",
                       i ? "," : "", f.offset, f.left, f.top, f.width, f.height,
                       f.localTableEntries, f.interlaced ? "true" : "false", f.disposal,
                       f.transparentIndex, f.delay, f.lzwCodeSize);
    }
    json += Format("],\"canvas\":{\"width\":%u,\"height\":%u,\"grownBy\":[", d.canvasWidth,
                   d.canvasHeight);
    for (size_t i = 0; i < d.growingFrames.size(); i++)
        json += Format("%s%zu", i ? "," : "", d.growingFrames[i] + 1);
    json += "]}";
    json += d.ended ? std::string(",\"breaksAt\":null")
                    : Format(",\"breaksAt\":{\"offset\":%zu,\"reason\":", d.breakOffset) +
                          JsonText(d.breakReason) + "}";
    return json;
}

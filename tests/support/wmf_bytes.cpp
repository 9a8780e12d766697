// The test's own WMF reader and writer.
#include "tests/support/wmf_bytes.h"

namespace {

uint16_t Word(const uint8_t* at) {
    return uint16_t(at[0] | at[1] << 8);
}

uint32_t Dword(const uint8_t* at) {
    return uint32_t(Word(at)) | uint32_t(Word(at + 2)) << 16;
}

void PutWord(Bytes& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void PutDword(Bytes& out, uint32_t value) {
    PutWord(out, value & 0xFFFF);
    PutWord(out, value >> 16);
}

} // namespace

// Returns 1 only when an end record closes the stream exactly at its last byte. On 0, records
// keeps what was read up to that point. The params pointers lead into bytes, which must outlive
// the records.
int ReadWmf(const Bytes& bytes, WmfHeader* header, std::vector<WmfRecord>* records) {
    records->clear();
    *header = WmfHeader{};
    if (bytes.size() < 18)
        return 0;
    const uint8_t* data = bytes.data();
    header->type = Word(data);
    header->headerWords = Word(data + 2);
    header->version = Word(data + 4);
    header->sizeWords = Dword(data + 6);
    header->objects = Word(data + 10);
    header->maxRecordWords = Dword(data + 12);
    header->parameters = Word(data + 16);
    size_t offset = size_t(header->headerWords) * 2;
    while (offset + 6 <= bytes.size()) {
        WmfRecord record;
        record.offset = offset;
        record.words = Dword(data + offset);
        record.function = Word(data + offset + 4);
        // Three words are the size and function fields alone; a smaller size would make paramBytes
        // wrap below zero, and a size of 0 would never advance. The upper bound is compared in
        // words, so the untrusted size is not multiplied before it is checked.
        if (record.words < 3 || record.words > (bytes.size() - offset) / 2)
            return 0;
        record.params = data + offset + 6;
        // A record of 5 words has 10 - 6 = 4 parameter bytes.
        record.paramBytes = size_t(record.words) * 2 - 6;
        records->push_back(record);
        offset += size_t(record.words) * 2;
        if (record.function == kWmfEnd)
            return offset == bytes.size();
    }
    return 0;
}

std::vector<uint16_t> RecordFunctions(const std::vector<WmfRecord>& records) {
    std::vector<uint16_t> functions;
    for (const WmfRecord& record : records)
        functions.push_back(record.function);
    return functions;
}

uint16_t ParamWord(const WmfRecord& record, size_t index) {
    // An index past the parameters reads as 0, so a short record cannot lead outside its own
    // bytes.
    if (index * 2 + 2 > record.paramBytes)
        return 0;
    return Word(record.params + index * 2);
}

void PutWmfRecord(Bytes& out, uint16_t function, const std::vector<uint16_t>& params,
                  const Bytes& tail) {
    // The size counts words, its own two and the function's included: two params and a 4-byte tail
    // give 3 + 2 + 2 = 7. The tail needs an even length, as the division drops an odd byte.
    PutDword(out, uint32_t(3 + params.size() + tail.size() / 2));
    PutWord(out, function);
    for (uint16_t param : params)
        PutWord(out, param);
    out.insert(out.end(), tail.begin(), tail.end());
}

Bytes MakeWmf(const Bytes& records, uint16_t objects) {
    Bytes body = records;
    PutWmfRecord(body, kWmfEnd, {});
    uint32_t largest = 0;
    // Steps by the sizes the records declare, the end record included, to find the largest for the
    // header.
    for (size_t offset = 0; offset + 6 <= body.size();) {
        uint32_t words = Dword(body.data() + offset);
        if (words == 0)
            break; // a damaged record made on purpose
        largest = words > largest ? words : largest;
        offset += size_t(words) * 2;
    }
    Bytes out;
    // The fields follow the order in which ReadWmf takes them. Without records the body is the
    // 6-byte end record, so the header gives (18 + 6) / 2 = 12 words in all and a largest record
    // of 3.
    PutWord(out, 1);
    PutWord(out, 9);
    PutWord(out, 0x300);
    PutDword(out, uint32_t((18 + body.size()) / 2));
    PutWord(out, objects);
    PutDword(out, largest);
    PutWord(out, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Reading and writing classic metafile (WMF) bytes in tests, from the published record
// layout: an 18-byte header, then records of a 32-bit size in 16-bit words, a 16-bit
// function and 16-bit parameters, ending with the end record (function 0).
#ifndef TESTS_SUPPORT_WMF_BYTES_H
#define TESTS_SUPPORT_WMF_BYTES_H

#include <cstddef>
#include <cstdint>
#include <vector>

typedef std::vector<uint8_t> Bytes;

const uint16_t kWmfEnd = 0x0000;

struct WmfHeader {
    uint16_t type;
    uint16_t headerWords;
    uint16_t version;
    uint32_t sizeWords;
    uint16_t objects;
    uint32_t maxRecordWords;
    uint16_t parameters;
};

// One record; params points into the bytes that were read, which must outlive it.
struct WmfRecord {
    size_t offset;
    uint32_t words;
    uint16_t function;
    const uint8_t* params;
    size_t paramBytes;
};

// Parses the header and the records up to the end record. Returns 1 when the records
// fill the bytes exactly, each at least 3 words long, and the last is the end record.
int ReadWmf(const Bytes& bytes, WmfHeader* header, std::vector<WmfRecord>* records);

// The functions of the records, in order.
std::vector<uint16_t> RecordFunctions(const std::vector<WmfRecord>& records);

// The 16-bit parameter at word index of a record (0 past its end).
uint16_t ParamWord(const WmfRecord& record, size_t index);

// Appends a record of the given parameter words followed by tail (of even length).
void PutWmfRecord(Bytes& out, uint16_t function, const std::vector<uint16_t>& params,
                  const Bytes& tail = Bytes());

// A memory metafile of the given records (not including the end record, which is
// added): its header counts the words, the largest record and objects slots.
Bytes MakeWmf(const Bytes& records, uint16_t objects);

#endif

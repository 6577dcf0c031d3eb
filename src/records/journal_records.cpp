/*
 * Encodes journal entries and acknowledgement slots into the little-endian layout the header
 * describes, and decodes a whole journal file back. EncodeJournalEntry writes the payload fields
 * in a fixed order and frames them. DecodePayload reads them back through TPayloadReader in the
 * same order, so the two must change together. DecodeJournal picks the slot in force with
 * ReadSlot, then walks the framed entries up to its acknowledged length, reporting each
 * inconsistency as a Damaged result with a message.
 */
#include "records/journal_records.h"

#include <cstring>

#include "checksums/crc32.h"
#include "rtl/little_endian.h"

namespace {

// Four bytes, least significant first, through StoreUint32Le.
void PutUint32(std::string& out, uint32_t value) {
    uint8_t bytes[4];
    StoreUint32Le(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), 4);
}

// A 4-byte length and then the bytes, so empty text takes four zero bytes.
void PutText(std::string& out, const std::string& text) {
    PutUint32(out, static_cast<uint32_t>(text.size()));
    out += text;
}

// One byte for Exists, four for the type, then the data as text: 9 bytes plus the data.
void PutValue(std::string& out, const TJournalValue& value) {
    out += char(value.Exists ? 1 : 0);
    PutUint32(out, value.Type);
    PutText(out, value.Data);
}

// Reads the payload's fields in order; any read past the end makes the whole entry unreadable.
class TPayloadReader {
public:
    // Holds a reference, so the payload string must outlive the reader.
    explicit TPayloadReader(const std::string& payload) : payload_(payload) {}

    bool Ok() const { return ok_; }
    bool AtEnd() const { return at_ == payload_.size(); }

    uint8_t Byte() {
        // After a failed read, every further read returns 0 or empty and Ok stays false, so
        // callers may read all fields and check once at the end.
        if (!Need(1)) return 0;
        return static_cast<uint8_t>(payload_[at_++]);
    }
    uint32_t Uint32() {
        if (!Need(4)) return 0;
        const uint32_t value = LoadUint32Le(reinterpret_cast<const uint8_t*>(payload_.data()) + at_);
        at_ += 4;
        return value;
    }
    std::string Text() {
        // If the length itself could not be read, Need fails here too, because ok_ is already
        // false.
        const uint32_t size = Uint32();
        if (!Need(size)) return {};
        std::string text = payload_.substr(at_, size);
        at_ += size;
        return text;
    }
    TJournalValue Value() {
        TJournalValue value;
        value.Exists = Byte() != 0;
        value.Type = Uint32();
        value.Data = Text();
        return value;
    }

private:
    bool Need(size_t size) {
        // Compares with the bytes left rather than at_ + size, so a huge length from a damaged
        // payload cannot overflow.
        if (!ok_ || payload_.size() - at_ < size) ok_ = false;
        return ok_;
    }

    const std::string& payload_;
    size_t at_ = 0;
    bool ok_ = true;
};

bool DecodePayload(const std::string& payload, TJournalEntry& entry) {
    TPayloadReader reader(payload);
    const uint8_t kind = reader.Byte();
    // Kinds outside Begun to Destination (1 to 12) are refused before any field is trusted.
    if (kind < uint8_t(TJournalEntryKind::Begun) || kind > uint8_t(TJournalEntryKind::Destination)) return false;
    entry.Kind = TJournalEntryKind(kind);
    entry.Root = reader.Uint32();
    entry.Flags = reader.Uint32();
    entry.Number = reader.Uint32();
    entry.Path = reader.Text();
    entry.Copy = reader.Text();
    entry.Name = reader.Text();
    entry.KeyExisted = reader.Byte() != 0;
    entry.Old = reader.Value();
    entry.New = reader.Value();
    const uint32_t low = reader.Uint32();
    const uint32_t high = reader.Uint32();
    // Rebuilt from its two halves, so a negative Size written by EncodeJournalEntry comes back
    // unchanged.
    entry.Size = static_cast<int64_t>(uint64_t(high) << 32 | low);
    entry.Crc = reader.Uint32();
    // AtEnd refuses payloads with trailing bytes. With all strings empty, a payload is exactly 56
    // bytes.
    return reader.Ok() && reader.AtEnd();
}

}  // namespace

std::string EncodeJournalEntry(const TJournalEntry& entry) {
    std::string payload;
    // The field order here must match DecodePayload exactly.
    payload += char(entry.Kind);
    PutUint32(payload, entry.Root);
    PutUint32(payload, entry.Flags);
    PutUint32(payload, entry.Number);
    PutText(payload, entry.Path);
    PutText(payload, entry.Copy);
    PutText(payload, entry.Name);
    payload += char(entry.KeyExisted ? 1 : 0);
    PutValue(payload, entry.Old);
    PutValue(payload, entry.New);
    // Size is split through uint64_t into its low and then high 32-bit halves, which keeps the bit
    // pattern of negative values.
    PutUint32(payload, static_cast<uint32_t>(uint64_t(entry.Size)));
    PutUint32(payload, static_cast<uint32_t>(uint64_t(entry.Size) >> 32));
    PutUint32(payload, entry.Crc);

    std::string framed;
    // Length before the payload and CRC after add 8 bytes, so a 56-byte payload is framed in 64.
    PutUint32(framed, static_cast<uint32_t>(payload.size()));
    framed += payload;
    PutUint32(framed, Crc32(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
    return framed;
}

std::string EncodeJournalSlot(uint32_t sequence, uint32_t length) {
    std::string slot;
    PutUint32(slot, sequence);
    PutUint32(slot, length);
    // The CRC covers the 8 bytes of sequence and length, which ReadSlot checks.
    PutUint32(slot, Crc32(reinterpret_cast<const uint8_t*>(slot.data()), slot.size()));
    return slot;
}

// The 8-byte magic comes first, then even sequences at offset 8 and odd ones at 20; e.g. sequence
// 1 goes to 20 and 2 to 8.
size_t JournalSlotOffset(uint32_t sequence) { return JournalMagicSize + (sequence % 2) * JournalSlotSize; }

std::string EncodeJournalStart(const std::string& firstBatch) {
    std::string bytes(JournalMagic, JournalMagicSize);
    // The other slot stays zero, which is no slot (its checksum does not match).
    bytes.append(2 * JournalSlotSize, '\0');
    // Sequence 1 acknowledges the 32-byte header plus the first batch, e.g. 96 bytes for a single
    // 64-byte entry.
    bytes.replace(JournalSlotOffset(1), JournalSlotSize,
                  EncodeJournalSlot(1, static_cast<uint32_t>(JournalHeaderSize + firstBatch.size())));
    return bytes + firstBatch;
}

namespace {

struct TSlot {
    bool Whole = false;
    uint32_t Sequence = 0;
    uint32_t Length = 0;
};

// Reads 12 bytes at At; the caller must have checked that they exist.
TSlot ReadSlot(const uint8_t* at) {
    TSlot slot;
    slot.Whole = Crc32(at, 8) == LoadUint32Le(at + 8);
    slot.Sequence = LoadUint32Le(at);
    slot.Length = LoadUint32Le(at + 4);
    return slot;
}

TJournalContents Damaged(const std::string& why) {
    TJournalContents contents;
    contents.Damaged = true;
    contents.Damage = why;
    return contents;
}

std::string Number(size_t n) { return std::to_string(n); }

}  // namespace

TJournalContents DecodeJournal(const std::string& bytes) {
    if (bytes.size() < JournalMagicSize || std::memcmp(bytes.data(), JournalMagic, JournalMagicSize) != 0)
        return Damaged("does not begin as a journal (" + Number(bytes.size()) + " bytes)");
    if (bytes.size() < JournalHeaderSize) return Damaged("ends inside its header (" + Number(bytes.size()) + " bytes)");
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // The newer of the whole slots is in force; a torn write can only have spoilt the other.
    const TSlot first = ReadSlot(data + JournalSlotOffset(0));
    const TSlot second = ReadSlot(data + JournalSlotOffset(1));
    if (!first.Whole && !second.Whole) return Damaged("has no whole acknowledgement");
    // When both slots are whole, the higher sequence wins; on equal sequences the second slot is
    // used.
    const bool useFirst = !second.Whole || (first.Whole && first.Sequence > second.Sequence);
    const TSlot slot = useFirst ? first : second;
    // Even sequences go to the first slot, odd ones to the second.
    if (slot.Sequence == 0 || (slot.Sequence % 2 == 0) != useFirst)
        return Damaged("has an acknowledgement in the wrong place");
    // The acknowledged length must cover at least the header and may not exceed the file.
    if (slot.Length < JournalHeaderSize || slot.Length > bytes.size())
        return Damaged("is " + Number(bytes.size()) + " bytes long, but " + Number(slot.Length) +
                       " bytes of it were acknowledged");

    TJournalContents contents;
    contents.Sequence = slot.Sequence;
    contents.AcknowledgedBytes = slot.Length;
    size_t at = JournalHeaderSize;
    // Entries are read only up to the acknowledged length; anything after it is left unread.
    while (at < slot.Length) {
        const size_t left = slot.Length - at;
        // The length is loaded only when four bytes remain. The frame then needs 8 bytes, the
        // payload must fit in what is left, and it may not exceed JournalEntryMaxBytes.
        const uint32_t length = left >= 4 ? LoadUint32Le(data + at) : 0;
        if (left < 8 || length > JournalEntryMaxBytes || left - 8 < length)
            return Damaged("has a damaged entry at byte " + Number(at));
        const std::string payload = bytes.substr(at + 4, length);
        TJournalEntry entry;
        // Both the CRC and the field decoding must succeed for the entry to count.
        if (Crc32(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()) !=
                LoadUint32Le(data + at + 4 + length) ||
            !DecodePayload(payload, entry))
            return Damaged("has a damaged entry at byte " + Number(at));
        contents.Entries.push_back(std::move(entry));
        at += 8 + length;
    }
    // A journal whose acknowledged span holds no entries at all is damage as well.
    if (contents.Entries.empty() || contents.Entries.front().Kind != TJournalEntryKind::Begun)
        return Damaged("does not begin with the start of a run");
    // Bytes past the acknowledged length are only noted here and never decoded.
    contents.Unacknowledged = bytes.size() > slot.Length;
    return contents;
}

bool JournalCommitted(const std::vector<TJournalEntry>& entries) {
    // Any Committed entry counts, wherever it lies.
    for (const TJournalEntry& entry : entries)
        if (entry.Kind == TJournalEntryKind::Committed) return true;
    return false;
}

TJournalRun JournalRunOf(const std::vector<TJournalEntry>& entries) {
    // Only a first Begun entry with Removal flags gives Removal; any other flags, or no entries at
    // all, give Installation.
    if (!entries.empty() && entries.front().Kind == TJournalEntryKind::Begun &&
        entries.front().Flags == uint32_t(TJournalRun::Removal))
        return TJournalRun::Removal;
    return TJournalRun::Installation;
}

#include "lzh/lzh_encoder.h"

#include <algorithm>
#include <cstring>

namespace {

// The decoder's window starts with spaces; the nearest 60 of them are all a match can use
// (farther ones hold the same bytes at a greater distance), so the text is prefixed with them.
constexpr size_t LeadSpaces = LzhMaxMatch;
// Positions parsed with one set of prices. Shorter blocks follow the adaptive code more closely.
constexpr size_t BlockSize = 1024;
// Tree nodes visited per position by the match finder.
constexpr unsigned SearchDepth = 64;
constexpr size_t ProgressStep = 64 * 1024;
// Input that must follow a block before it is coded from a partial text: the parse looks a match
// past the block, and each position it looks at sees a whole match ahead.
constexpr size_t Lookahead = BlockSize + 2 * LzhMaxMatch;

void PutSymbol(TLzhBitWriter& Writer, TLzhEncoderModel& Model, unsigned Symbol) {
    const TLzhSymbolCode code = LzhEncoderModelCode(Model, Symbol);
    LzhPutBits(Writer, code.Bits, code.Length);
    LzhEncoderModelCount(Model, Symbol);
}

void PutToken(TLzhBitWriter& Writer, TLzhEncoderModel& Model, const TLzhToken& Token, uint8_t Literal) {
    if (Token.Length == 1) {
        PutSymbol(Writer, Model, Literal);
        return;
    }
    PutSymbol(Writer, Model, Token.Length + LzhMatchSymbolBias);
    const unsigned position = Token.Distance - 1u;
    const TLzhPrefixCode prefix = LzhPositionPrefixCodes[position >> 6];
    LzhPutBits(Writer, prefix.Code, prefix.Length);
    LzhPutBits(Writer, position & 0x3Fu, 6);
}

}  // namespace

TLzhStreamEncoder::TLzhStreamEncoder(TSink Sink, size_t ChunkSize, TProgress Progress)
    : sink_(std::move(Sink)),
      chunkSize_(std::max(ChunkSize, Lookahead)),
      progress_(std::move(Progress)),
      text_(LeadSpaces, ' '),
      pos_(LeadSpaces),
      nextReport_(ProgressStep) {
    LzhMatchTableInit(table_, BlockSize + LzhMaxMatch);
    LzhEncoderModelStart(model_);
}

void TLzhStreamEncoder::Feed(const uint8_t* Data, size_t Size) {
    while (Size > 0) {
        const size_t room = chunkSize_ - std::min(chunkSize_, text_.size() - pos_);
        const size_t take = std::min(Size, std::max<size_t>(room, 1));
        text_.insert(text_.end(), Data, Data + take);
        Data += take;
        Size -= take;
        if (text_.size() - pos_ >= chunkSize_) Code(false);
    }
}

void TLzhStreamEncoder::Finish() {
    Code(true);
    LzhFlushBits(writer_);
    if (!writer_.Bytes.empty()) sink_(writer_.Bytes.data(), writer_.Bytes.size());
    writer_.Bytes.clear();
}

void TLzhStreamEncoder::Code(bool Final) {
    const size_t size = text_.size();
    if (!Final && size - pos_ < Lookahead) return;
    // The finder sees this text only; the coded part is inserted again (at most a window of it),
    // so matches reach back into it as they would in one text.
    LzhMatchFinderInit(finder_, text_.data(), size, SearchDepth);
    while (finder_.Pos < pos_) LzhSkipPosition(finder_);
    const size_t last = Final ? size : size - Lookahead;  // a block starts before this
    while (pos_ < size && (Final || pos_ < last)) {
        // Parse a little past the block so that its last tokens are not cut short; keep only
        // the tokens that start inside the block.
        const size_t blockEnd = std::min(pos_ + BlockSize, size);
        const size_t horizon = std::min(blockEnd + LzhMaxMatch, size);
        while (finder_.Pos < horizon) LzhMatchTableFill(table_, finder_);
        LzhEncoderModelCodeLengths(model_, symbolBits_);
        tokens_.clear();
        LzhParseCheapest(text_.data(), pos_, horizon, table_, symbolBits_, work_, tokens_);
        const size_t blockStart = pos_;
        for (const TLzhToken& token : tokens_) {
            if (pos_ >= blockEnd) break;
            PutToken(writer_, model_, token, text_[pos_]);
            pos_ += token.Length;
        }
        done_ += pos_ - blockStart;
        if (progress_ && done_ >= nextReport_) {
            progress_(done_);
            nextReport_ = done_ - done_ % ProgressStep + ProgressStep;
        }
    }
    if (!writer_.Bytes.empty()) {
        sink_(writer_.Bytes.data(), writer_.Bytes.size());
        writer_.Bytes.clear();
    }
    if (Final) return;
    const size_t keep = std::min<size_t>(pos_, LzhWindowSize);
    text_.erase(text_.begin(), text_.begin() + std::ptrdiff_t(pos_ - keep));
    pos_ = keep;
}

std::vector<uint8_t> LzhPack(const uint8_t* Data, size_t Size, const LzhProgress& Progress) {
    std::vector<uint8_t> packed;
    packed.reserve(Size / 2 + 16);
    TLzhStreamEncoder encoder(
        [&packed](const uint8_t* Bytes, size_t Count) { packed.insert(packed.end(), Bytes, Bytes + Count); }, Size + 1,
        [&Progress, Size](uint64_t done) {
            if (Progress && done < Size) Progress(size_t(done), Size);
        });
    encoder.Feed(Data, Size);
    encoder.Finish();
    if (Progress) Progress(Size, Size);
    return packed;
}

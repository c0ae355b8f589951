#include "platform/Filer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::array<char, 4> kSignature{'R', 'L', 'S', '1'};
// Deeper lists than any property needs are damage, not data.
constexpr int kMaxListDepth = 64;
// Long values are read piece by piece, so that a damaged length fails at the
// end of the data instead of asking for gigabytes first.
constexpr std::size_t kPiece = 64 * 1024;

[[noreturn]] void InvalidValue() {
    throw EStreamError("Invalid property value");
}

// Writes the properties that have data.
class TPropertyWriter : public TFiler {
public:
    explicit TPropertyWriter(TWriter& writer) : writer_(writer) {}

    void DefineProperty(const std::string& name, const TReadProc&, const TWriteProc& write,
                        bool hasData) override {
        if (hasData && write) {
            writer_.WriteName(name);
            write(writer_);
        }
    }

    void DefineBinaryProperty(const std::string& name, const TStreamProc&, const TStreamProc& write,
                              bool hasData) override {
        if (hasData && write) {
            TMemoryStream block;
            write(block);
            writer_.WriteName(name);
            writer_.WriteBinary(block.Bytes());
        }
    }

private:
    TWriter& writer_;
};

// Reads the value of one property found in the stream with the reader that
// the component defines for its name.
class TPropertyReader : public TFiler {
public:
    TPropertyReader(TReader& reader, const std::string& name) : reader_(reader), name_(name) {}

    bool Found() const { return found_; }

    void DefineProperty(const std::string& name, const TReadProc& read, const TWriteProc&,
                        bool) override {
        if (!found_ && read && name == name_) {
            found_ = true;
            read(reader_);
        }
    }

    void DefineBinaryProperty(const std::string& name, const TStreamProc& read, const TStreamProc&,
                              bool) override {
        if (!found_ && read && name == name_) {
            found_ = true;
            TMemoryStream block(reader_.ReadBinary());
            read(block);
        }
    }

private:
    TReader& reader_;
    const std::string& name_;
    bool found_ = false;
};

void WriteProperties(TWriter& writer, TStoredComponent& component) {
    TPropertyWriter filer(writer);
    component.DefineProperties(filer);
    writer.WriteName("");
}

void ReadProperties(TReader& reader, TStoredComponent* component) {
    for (std::string name = reader.ReadName(); !name.empty(); name = reader.ReadName()) {
        TPropertyReader filer(reader, name);
        if (component) {
            component->DefineProperties(filer);
        }
        if (!filer.Found()) {
            reader.SkipValue();
        }
    }
}

} // namespace

// Marks the components being read, and ends their loading, also when reading fails.
struct TLoadingScope {
    std::vector<TStoredComponent*> components;

    void Add(TStoredComponent* component) {
        if (std::find(components.begin(), components.end(), component) != components.end()) {
            return;
        }
        component->loading_ = true;
        components.push_back(component);
    }
    void Clear() {
        for (TStoredComponent* component : components) {
            component->loading_ = false;
        }
    }
    ~TLoadingScope() { Clear(); }

    void Finish() {
        Clear();
        for (TStoredComponent* component : components) {
            component->FinishLoading();
        }
    }
};

void TWriter::WriteTag(TValueType type) {
    const auto tag = static_cast<char>(type);
    stream_.Write(&tag, 1);
}

void TWriter::WriteLength(std::size_t length) {
    if (length > UINT32_MAX) {
        InvalidValue();
    }
    const auto value = static_cast<std::uint32_t>(length);
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                           static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    stream_.Write(bytes, 4);
}

void TWriter::WriteInteger(std::int32_t value) {
    WriteTag(TValueType::vaInt32);
    WriteLength(static_cast<std::uint32_t>(value));
}

void TWriter::WriteString(const std::string& value) {
    WriteTag(TValueType::vaString);
    WriteLength(value.size());
    stream_.Write(value.data(), value.size());
}

void TWriter::WriteBinary(const std::string& bytes) {
    WriteTag(TValueType::vaBinary);
    WriteLength(bytes.size());
    stream_.Write(bytes.data(), bytes.size());
}

void TWriter::WriteListBegin() {
    WriteTag(TValueType::vaList);
}

void TWriter::WriteListEnd() {
    WriteTag(TValueType::vaNull);
}

void TWriter::WriteName(const std::string& name) {
    if (name.size() > 255) {
        InvalidValue();
    }
    const auto length = static_cast<char>(name.size());
    stream_.Write(&length, 1);
    stream_.Write(name.data(), name.size());
}

TValueType TReader::NextValue() {
    if (peeked_ < 0) {
        char tag = 0;
        stream_.ReadBuffer(&tag, 1);
        peeked_ = static_cast<unsigned char>(tag);
    }
    if (peeked_ > static_cast<int>(TValueType::vaBinary)) {
        InvalidValue();
    }
    return static_cast<TValueType>(peeked_);
}

void TReader::Expect(TValueType type) {
    if (NextValue() != type) {
        InvalidValue();
    }
    peeked_ = -1;
}

std::string TReader::ReadBytes(std::size_t count) {
    std::string bytes;
    while (bytes.size() < count) {
        const std::size_t done = bytes.size();
        const std::size_t piece = std::min(kPiece, count - done);
        bytes.resize(done + piece);
        stream_.ReadBuffer(bytes.data() + done, piece);
    }
    return bytes;
}

std::uint32_t TReader::ReadUInt32() {
    unsigned char bytes[4];
    stream_.ReadBuffer(reinterpret_cast<char*>(bytes), 4);
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::int32_t TReader::ReadInteger() {
    Expect(TValueType::vaInt32);
    return static_cast<std::int32_t>(ReadUInt32());
}

std::string TReader::ReadString() {
    Expect(TValueType::vaString);
    return ReadBytes(ReadUInt32());
}

std::string TReader::ReadBinary() {
    Expect(TValueType::vaBinary);
    return ReadBytes(ReadUInt32());
}

void TReader::ReadListBegin() {
    Expect(TValueType::vaList);
}

bool TReader::EndOfList() {
    return NextValue() == TValueType::vaNull;
}

void TReader::ReadListEnd() {
    Expect(TValueType::vaNull);
}

void TReader::SkipValue() {
    int depth = 0;
    do {
        const TValueType type = NextValue();
        peeked_ = -1;
        switch (type) {
        case TValueType::vaNull:
            if (depth == 0) {
                InvalidValue();
            }
            --depth;
            break;
        case TValueType::vaList:
            if (++depth > kMaxListDepth) {
                InvalidValue();
            }
            break;
        case TValueType::vaInt32:
            ReadUInt32();
            break;
        case TValueType::vaString:
        case TValueType::vaBinary:
            ReadBytes(ReadUInt32());
            break;
        }
    } while (depth > 0);
}

std::string TReader::ReadName() {
    if (peeked_ >= 0) {
        // A name never follows a peek at a value.
        InvalidValue();
    }
    char length = 0;
    stream_.ReadBuffer(&length, 1);
    return ReadBytes(static_cast<unsigned char>(length));
}

void WriteComponent(TStream& stream, TStoredComponent& component) {
    TWriter writer(stream);
    WriteProperties(writer, component);
}

void ReadComponent(TStream& stream, TStoredComponent& component) {
    TReader reader(stream);
    TLoadingScope loading;
    loading.Add(&component);
    ReadProperties(reader, &component);
    loading.Finish();
}

void WriteLayout(TStream& stream, const std::vector<TNamedComponent>& components) {
    stream.Write(kSignature.data(), kSignature.size());
    TWriter writer(stream);
    for (const TNamedComponent& named : components) {
        writer.WriteName(named.name);
        WriteProperties(writer, *named.component);
    }
    writer.WriteName("");
}

void ReadLayout(TStream& stream,
                const std::function<TStoredComponent*(const std::string&)>& lookup) {
    std::array<char, 4> signature{};
    stream.ReadBuffer(signature.data(), signature.size());
    if (signature != kSignature) {
        throw EStreamError("Invalid stream format");
    }
    TReader reader(stream);
    TLoadingScope loading;
    for (std::string name = reader.ReadName(); !name.empty(); name = reader.ReadName()) {
        TStoredComponent* component = lookup(name);
        if (component) {
            loading.Add(component);
        }
        ReadProperties(reader, component);
    }
    loading.Finish();
}

#pragma once

#include "platform/Stream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TReader;
class TWriter;

// The stored properties of a window layout, in a stream of our own:
//
//   layout    := "RLS1" component* empty-name
//   component := name property* empty-name
//   property  := name value
//   name      := length byte, bytes (an empty name ends its list)
//   value     := tag byte, then for an integer 4 bytes little-endian, for a
//                string or a byte block a 4-byte length and the bytes, for a
//                list values until the end-of-list tag
//
// A component defines its stored properties on a filer; writing calls the
// writers of the properties that have data, reading calls the reader of each
// property found in the stream and steps over the ones nobody defines.
class TFiler {
public:
    using TReadProc = std::function<void(TReader&)>;
    using TWriteProc = std::function<void(TWriter&)>;
    using TStreamProc = std::function<void(TStream&)>;

    virtual ~TFiler() = default;

    // hasData: whether writing stores the property at all.
    virtual void DefineProperty(const std::string& name, const TReadProc& read,
                                const TWriteProc& write, bool hasData) = 0;
    // A property whose value is a block of bytes, reached through a stream
    // over that block.
    virtual void DefineBinaryProperty(const std::string& name, const TStreamProc& read,
                                      const TStreamProc& write, bool hasData) = 0;
};

// A component with stored properties.
class TStoredComponent {
public:
    virtual ~TStoredComponent() = default;

    virtual void DefineProperties(TFiler& filer) = 0;
    // After every stored property has been read.
    virtual void FinishLoading() {}
    // True while the stored properties are being read.
    bool Loading() const { return loading_; }

private:
    friend struct TLoadingScope;
    bool loading_ = false;
};

enum class TValueType : std::uint8_t {
    vaNull = 0, // the end of a list
    vaList = 1,
    vaInt32 = 2,
    vaString = 3,
    vaBinary = 4,
};

class TWriter {
public:
    explicit TWriter(TStream& stream) : stream_(stream) {}

    void WriteInteger(std::int32_t value);
    void WriteString(const std::string& value);
    void WriteBinary(const std::string& bytes);
    void WriteListBegin();
    void WriteListEnd();
    // A property's or component's name; the empty name ends a list of them.
    void WriteName(const std::string& name);

private:
    void WriteTag(TValueType type);
    void WriteLength(std::size_t length);

    TStream& stream_;
};

// Every read checks what it finds: a value of another type, a name or a
// length that runs past the data, or lists nested too deeply raise
// EStreamError, so a damaged layout never reads as something else.
class TReader {
public:
    explicit TReader(TStream& stream) : stream_(stream) {}

    TValueType NextValue();
    std::int32_t ReadInteger();
    std::string ReadString();
    std::string ReadBinary();
    void ReadListBegin();
    bool EndOfList();
    void ReadListEnd();
    // Steps over one value, a whole list included.
    void SkipValue();
    std::string ReadName();

private:
    void Expect(TValueType type);
    std::string ReadBytes(std::size_t count);
    std::uint32_t ReadUInt32();

    TStream& stream_;
    int peeked_ = -1;
};

// One component's properties, without its name.
void WriteComponent(TStream& stream, TStoredComponent& component);
// Reads one component's properties into it, then runs its FinishLoading.
void ReadComponent(TStream& stream, TStoredComponent& component);

// A whole layout: each component under its name.
struct TNamedComponent {
    std::string name;
    TStoredComponent* component;
};
void WriteLayout(TStream& stream, const std::vector<TNamedComponent>& components);
// Components the lookup does not know (it returns none) are stepped over.
void ReadLayout(TStream& stream,
                const std::function<TStoredComponent*(const std::string&)>& lookup);

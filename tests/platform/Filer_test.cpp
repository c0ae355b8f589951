/*
 * Stores components through a writer into a memory stream and reads them back, checking the round
 * trip, what is left out, what is stepped over and how damaged bytes fail. One DefineProperties
 * body serves both directions: the filer runs either the reading or the writing callbacks, so the
 * order and form of the values stay in one place. Stored() supplies the bytes, which the tests
 * read as they are, read into a type that knows fewer properties, or patch at known offsets.
 */
#include "platform/Filer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A component with one property of each kind and a record of its loading.
struct TSample : TStoredComponent {
    std::int32_t number = 0;
    std::string text;
    std::vector<std::int32_t> list;
    std::string block;
    bool store = true;
    std::vector<std::string> events;

    void DefineProperties(TFiler& filer) override {
        filer.DefineProperty(
            "Number",
            [this](TReader& reader) {
                number = reader.ReadInteger();
                // Notes the flag at the moment of the call, so a test can tell a read during
                // loading from one outside it.
                events.push_back(Loading() ? "read while loading" : "read");
            },
            [this](TWriter& writer) { writer.WriteInteger(number); }, store);
        filer.DefineProperty(
            "Text", [this](TReader& reader) { text = reader.ReadString(); },
            [this](TWriter& writer) { writer.WriteString(text); }, store && !text.empty());
        filer.DefineProperty(
            "List",
            [this](TReader& reader) {
                reader.ReadListBegin();
                // No count is handed over: elements are appended until the end mark, which
                // ReadListEnd then takes.
                while (!reader.EndOfList()) {
                    list.push_back(reader.ReadInteger());
                }
                reader.ReadListEnd();
            },
            [this](TWriter& writer) {
                writer.WriteListBegin();
                for (std::int32_t value : list) {
                    writer.WriteInteger(value);
                }
                writer.WriteListEnd();
            },
            store);
        filer.DefineBinaryProperty(
            "Data",
            [this](TStream& stream) {
                // The reading side fixes the size at two bytes, which must match the block that
                // Stored() assigns.
                block.resize(2);
                stream.ReadBuffer(block.data(), 2);
            },
            [this](TStream& stream) { stream.Write(block.data(), block.size()); },
            store && !block.empty());
    }
    void FinishLoading() override {
        events.push_back(Loading() ? "finish while loading" : "finish");
    }
};

// The stored form of a sample with every property set.
std::string Stored(const std::string& text = "hello") {
    TSample sample;
    sample.number = -123456;
    sample.text = text;
    // 65535 and -1 share their low sixteen bits, so a value cut to sixteen bits would come back
    // wrong for one of them.
    sample.list = {1, 65535, -1};
    sample.block.assign({'\x1C', '\0'});
    TMemoryStream stream;
    WriteComponent(stream, sample);
    return stream.Bytes();
}

TEST(Filer, PropertiesReadBackThroughTheirReaders) {
    TMemoryStream stream(Stored());
    TSample sample;
    ReadComponent(stream, sample);
    EXPECT_EQ(sample.number, -123456);
    EXPECT_EQ(sample.text, "hello");
    EXPECT_EQ(sample.list, (std::vector<std::int32_t>{1, 65535, -1}));
    EXPECT_EQ(sample.block, std::string("\x1C\x00", 2));
    // Exactly one read, then the finish, by which time Loading() is already false.
    EXPECT_EQ(sample.events, (std::vector<std::string>{"read while loading", "finish"}));
    EXPECT_FALSE(sample.Loading());
}

TEST(Filer, OnlyPropertiesWithDataAreWritten) {
    TSample sample;
    sample.store = false;
    TMemoryStream stream;
    WriteComponent(stream, sample);
    // With nothing to store, only the zero byte that ends the property list remains.
    EXPECT_EQ(stream.Bytes(), std::string(1, '\0'));
}

// Properties nobody defines, a list among them, are stepped over.
struct TOnlyText : TStoredComponent {
    std::string text;
    void DefineProperties(TFiler& filer) override {
        filer.DefineProperty(
            "Text", [this](TReader& reader) { text = reader.ReadString(); }, nullptr, false);
    }
};

TEST(Filer, UnknownPropertiesAndComponentsAreSteppedOver) {
    // Number lies before Text and the list and the binary block after it, so stepping over must
    // work on both sides of the known property.
    TMemoryStream stream(Stored("kept"));
    TOnlyText only;
    ReadComponent(stream, only);
    EXPECT_EQ(only.text, "kept");

    TSample first;
    first.number = 7;
    TSample second;
    second.number = 8;
    TMemoryStream layout;
    WriteLayout(layout, {{"Unknown1", &first}, {"Rootline1", &second}});
    // Writing left the position at the end.
    layout.Rewind();
    TSample read;
    ReadLayout(layout, [&](const std::string& name) -> TStoredComponent* {
        return name == "Rootline1" ? &read : nullptr;
    });
    EXPECT_EQ(read.number, 8);
    EXPECT_EQ(read.events.back(), "finish");
}

TEST(Filer, DamagedDataFailsWithoutReadingAsSomethingElse) {
    const std::string good = Stored();
    std::string wrongType = good;
    // The tag of Number's value: an integer read as a string.
    wrongType[1 + 6] = static_cast<char>(TValueType::vaString);
    std::string badTag = good;
    badTag[1 + 6] = 9;
    std::string hugeLength = Stored("x");
    // The length of Text's value.
    const std::size_t textLength = hugeLength.find("Text") + 5;
    hugeLength.replace(textLength, 4, "\xFF\xFF\xFF\x7F");
    std::string deep = "\x05"
                       "Extra";
    // The lists are balanced: 100 are opened and closed and the last zero ends the properties, so
    // only the depth can be at fault.
    deep.append(100, '\x01').append(101, '\0');
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"cut short", good.substr(0, good.size() - 3)}, {"empty", ""},
        {"a value of another type", wrongType},         {"an unknown tag", badTag},
        {"a length past the data", hugeLength},         {"lists nested too deeply", deep},
    };
    for (const Case& c : cases) {
        TMemoryStream stream(c.bytes);
        TSample sample;
        EXPECT_THROW(ReadComponent(stream, sample), EStreamError) << c.what;
        // The flag must be dropped even when an exception ends the loading.
        EXPECT_FALSE(sample.Loading()) << c.what;
    }
    TMemoryStream notALayout(good);
    EXPECT_THROW(ReadLayout(notALayout, [](const std::string&) { return nullptr; }), EStreamError);
}

} // namespace

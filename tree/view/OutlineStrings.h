#pragma once

#include "platform/Filer.h"
#include "tree/OutlineTree.h"

#include <cstdint>
#include <string>

// What the string face needs of the view that owns it.
class TOutlineStringsOwner {
public:
    virtual ~TOutlineStringsOwner() = default;

    // True while the owner itself is read from a stored layout: its own end
    // of loading then follows, and a load of lines leaves that step to it.
    virtual bool LoadingFromLayout() const { return false; }
    // Brings rows, current row and selection in line with a new tree.
    virtual void FinishLoading() {}
};

// The tree as a list of text lines: line i is the node of index i + 1, as
// (Level - 1) tabs and its Text. It keeps no lines of its own; every
// operation reads or changes the owner's tree. Failures are the tree's
// EOutlineError.
class TOutlineStrings : public TStoredComponent {
public:
    // Without an owner nobody hears of a load.
    explicit TOutlineStrings(TOutlineTree& tree, TOutlineStringsOwner* owner = nullptr);

    std::string LineAt(std::int32_t line);
    std::int32_t LineCount();
    void* LineData(std::int32_t line);
    void SetLineData(std::int32_t line, void* data);
    // The line's leading blanks give its level (see ::AddLine in tree/view/Lines.h).
    std::int32_t AddLine(const std::string& text);
    // The new node takes the place of line i's node, with the text as it
    // stands, leading blanks included; line -1 appends a top-level node.
    void InsertLine(std::int32_t line, const std::string& text);
    void DeleteLine(std::int32_t line);
    void ClearLines();

    // The whole tree in the line form of tree/view/Lines.h. A load replaces the
    // tree and then runs the owner's end of loading.
    void LoadLines(TStream& stream);
    void SaveLines(TStream& stream);

    // The stored property "Nodes": the lines as a list of strings, stored
    // when there are any.
    void DefineProperties(TFiler& filer) override;
    void ReadNodes(TReader& reader);
    void WriteNodes(TWriter& writer);

private:
    TOutlineTree& tree_;
    TOutlineStringsOwner* owner_;
};

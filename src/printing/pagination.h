#pragma once
// Pagination: stacks laid-out blocks (band instances) on pages. A block that does not fit moves to
// the next page whole; a block taller than a page is split at a line boundary, so that no line of
// text is ever cut in half. Every page gets the page footer at its bottom and, after the first,
// the page header at its top.

#include <memory>

#include "printing/document.h"

namespace printing {

struct Block {
    std::vector<Primitive> items;  // y relative to the block's top
    double height = 0;
    QString outlineTitle;       // when set, an outline node where the block starts
    bool keepWithNext = false;  // never the last thing on a page (a child report's captions)
    // Drawn under the block when the page ends after it (the rules that close a table).
    std::vector<Primitive> closing;
    // Put under the page header when the block starts or goes on on a new page (a child
    // report's captions, repeated for its records that run on).
    std::shared_ptr<const Block> continuation;
};

class Paginator {
  public:
    // `top` and `bottom` bound the page's printable area, in reference units from the page top.
    Paginator(Document& doc, double top, double bottom, Block header, Block footer);

    // Opens the first page, with the page header at its top when `withHeader`.
    void start(bool withHeader);
    // Places the page header here unless the current page already has it.
    void ensureHeader();
    // Places `block`; `next` is the block that follows it, for keepWithNext.
    void place(Block block, const Block* next = nullptr);
    // Adds the outline: one node for the report, one per page, child report nodes under the page
    // where they start.
    void finish(const QString& title);

    // The largest cut at or above `limit` that crosses no line of text; 0 when there is none.
    static double bestCut(const Block& block, double limit);
    // Splits at `cut`: the first part keeps what lies above it, rules crossing it are divided.
    static std::pair<Block, Block> split(Block block, double cut);

  private:
    void newPage(bool withHeader);
    // A new page for `block`: the page header, then the block's continuation captions.
    void breakPage(const Block& block);
    void put(Block& block);
    bool pageIsFresh() const;

    Document& doc_;
    double top_, bottom_;
    Block header_, footer_;
    double cursor_ = 0;
    double freshCursor_ = 0;
    std::vector<Primitive> closing_;  // of the last block put on the current page
    bool headerOnPage_ = false;
    struct Node {
        QString title;
        int page;
        double y;
    };
    std::vector<Node> nodes_;
};

}  // namespace printing

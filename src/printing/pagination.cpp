/*
 * Stacks blocks down the pages of a Document, keeping a cursor that gives, in reference units,
 * where the next block goes on the last page. place fits each block, moves it to a new page or
 * splits it at a line boundary. newPage draws the closing rules of the page being left, puts the
 * footer on the new page and, when asked, the header. put records outline nodes that finish turns
 * into the document outline. start must open the first page before any place, and finish comes
 * last.
 */
#include "printing/pagination.h"

#include <algorithm>

namespace printing {

namespace {
constexpr double kEps = 0.5;  // reference units: well below a printer dot
}

// The footer's height is taken off `bottom`, so bottom_ is both where the footer is drawn and the
// lowest point any block may reach.
Paginator::Paginator(Document& doc, double top, double bottom, Block header, Block footer)
    : doc_(doc),
      top_(top),
      bottom_(bottom - footer.height),
      header_(std::move(header)),
      footer_(std::move(footer)) {}

void Paginator::start(bool withHeader) {
    newPage(withHeader);
}

void Paginator::newPage(bool withHeader) {
    // The closing rules of the last block on the page being left go at the cursor, right under
    // that block; when there is no page yet there is nothing to close.
    if (!doc_.pages.empty()) {
        for (Primitive p : closing_) {
            p.translateY(cursor_);
            doc_.pages.back().items.push_back(std::move(p));
        }
    }
    closing_.clear();
    doc_.pages.emplace_back();
    Page& page = doc_.pages.back();
    for (Primitive p : footer_.items) {
        p.translateY(bottom_);
        page.items.push_back(std::move(p));
    }
    cursor_ = top_;
    // freshCursor_ is set again after the header, so a page counts as fresh until something other
    // than its header is put on it.
    freshCursor_ = top_;
    headerOnPage_ = false;
    if (withHeader) ensureHeader();
    freshCursor_ = cursor_;
}

void Paginator::ensureHeader() {
    if (headerOnPage_) return;
    // A title that ends at the foot of the first page leaves the captions to the next page.
    if (header_.height > bottom_ - cursor_ + kEps && cursor_ > top_ + kEps) {
        newPage(true);
        return;
    }
    headerOnPage_ = true;
    // A copy, because put moves the items out of the block it is given and header_ is needed for
    // every page.
    Block h = header_;
    put(h);
}

bool Paginator::pageIsFresh() const {
    return cursor_ <= freshCursor_ + kEps;
}

void Paginator::put(Block& block) {
    Page& page = doc_.pages.back();
    if (!block.outlineTitle.isEmpty())
        nodes_.push_back({block.outlineTitle, doc_.pageCount() - 1, cursor_});
    for (auto& p : block.items) {
        p.translateY(cursor_);
        page.items.push_back(std::move(p));
    }
    cursor_ += block.height;
    // Replaced rather than appended, so only the rules of the last block put are drawn when the
    // page ends.
    closing_ = block.closing;
}

void Paginator::breakPage(const Block& block) {
    newPage(true);
    if (block.continuation) {
        Block captions = *block.continuation;
        put(captions);
        freshCursor_ = cursor_;  // the captions alone never make a page worth leaving
    }
}

void Paginator::place(Block block, const Block* next) {
    // A new page is opened only when the pair does not fit here but would fit on a page below the
    // header: with 2000 units left, 3000 for the pair and 10000 per page, the block moves; a pair
    // taller than a page stays.
    if (block.keepWithNext && next && !pageIsFresh()) {
        const double together = block.height + next->height;
        const double room = bottom_ - (top_ + header_.height);
        if (together > bottom_ - cursor_ + kEps && together <= room + kEps) newPage(true);
    }
    for (;;) {
        const double avail = bottom_ - cursor_;
        if (block.height <= avail + kEps) {
            put(block);
            return;
        }
        const double room = bottom_ - (top_ + header_.height);
        // A block that would fit whole on a page of its own moves there, unless this page is
        // already fresh and moving would gain nothing.
        if (block.height <= room + kEps && !pageIsFresh()) {
            breakPage(block);
            continue;
        }
        // The block is taller than any page, or this page is fresh: it is split at the deepest
        // line boundary that fits in what is left.
        double cut = bestCut(block, avail);
        if (cut <= kEps) {
            if (!pageIsFresh()) {
                breakPage(block);
                continue;
            }
            if (avail <= kEps) {
                // Page header and footer leave no room at all: print the block over the footer
                // rather than loop for ever.
                put(block);
                return;
            }
            cut = avail;  // a single line taller than a page: nothing better exists
        }
        // The head fills this page, a new page with the continuation captions is opened, and the
        // loop places the rest there.
        auto [head, rest] = split(std::move(block), cut);
        put(head);
        breakPage(rest);
        block = std::move(rest);
    }
}

// Candidates are the top and bottom edges of every text primitive; the largest one within `limit`
// that lies inside no text primitive wins. Lines at 0–100, 100–200 and 200–300 with limit 250 give
// 200. A candidate of 0 is never taken, so 0 means no cut.
double Paginator::bestCut(const Block& block, double limit) {
    std::vector<double> cuts;
    for (const auto& p : block.items)
        if (p.type == Primitive::Type::Text) {
            cuts.push_back(p.top());
            cuts.push_back(p.bottom());
        }
    double best = 0;
    for (double c : cuts) {
        if (c > limit + kEps || c <= best) continue;
        // Thanks to kEps a line that merely touches the candidate does not count as crossing it.
        const bool crosses = std::any_of(block.items.begin(), block.items.end(), [&](auto& p) {
            return p.type == Primitive::Type::Text && p.top() < c - kEps && p.bottom() > c + kEps;
        });
        if (!crosses) best = c;
    }
    return best;
}

// Items starting above the cut go whole to the head, the others are shifted up by `cut` into the
// rest. A vertical rule crossing the cut is divided: 50–400 cut at 300 becomes 50–300 in the head
// and 0–100 in the rest.
std::pair<Block, Block> Paginator::split(Block block, double cut) {
    Block head, rest;
    head.height = cut;
    head.outlineTitle = block.outlineTitle;
    // Both parts keep the closing rules, but only the rest carries the continuation, since only it
    // starts on a new page.
    head.closing = rest.closing = block.closing;
    rest.continuation = block.continuation;
    rest.height = std::max(0.0, block.height - cut);
    for (auto& p : block.items) {
        const bool verticalLine =
            p.type == Primitive::Type::Line && p.p1.x() == p.p2.x() && p.p1.y() != p.p2.y();
        if (verticalLine && p.top() < cut - kEps && p.bottom() > cut + kEps) {
            Primitive a = p, b = p;
            const double lo = p.top(), hi = p.bottom();
            a.p1.setY(lo);
            a.p2.setY(cut);
            b.p1.setY(0);
            b.p2.setY(hi - cut);
            head.items.push_back(std::move(a));
            rest.items.push_back(std::move(b));
        } else if (p.top() < cut - kEps) {
            head.items.push_back(std::move(p));
        } else {
            p.translateY(-cut);
            rest.items.push_back(std::move(p));
        }
    }
    return {std::move(head), std::move(rest)};
}

// Nodes were recorded in the order blocks were put, so their pages never go down and one index
// walks them alongside the pages. Levels: 0 for the report, 1 for each page (numbered from 1), 2
// for the nodes on that page.
void Paginator::finish(const QString& title) {
    doc_.outline.clear();
    doc_.outline.push_back({title, 0, 0, 0});
    size_t n = 0;
    for (int page = 0; page < doc_.pageCount(); ++page) {
        doc_.outline.push_back({QStringLiteral("Página %1").arg(page + 1), page, 0, 1});
        for (; n < nodes_.size() && nodes_[n].page == page; ++n)
            doc_.outline.push_back({nodes_[n].title, page, nodes_[n].y, 2});
    }
}

}  // namespace printing

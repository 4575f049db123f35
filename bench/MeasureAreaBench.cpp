// The polygon area of a measurement item, which the image window recomputes on every mouse move
// while the polygon is drawn or edited: a 12-point polygon over most of a 5- and a 20-megapixel
// frame, through CAreaLine's Calculate (picture of the polygon's part of the frame, GDI polygon,
// black pixels counted).
#include "Bench.h"

#include <cmath>
#include <memory>
#include <string>

#include "image/DibImage.h"
#include "measure/MeasureItems.h"

namespace {

struct PolygonScene {
    CDibImage frame;
    CMeasureBase* item = nullptr;
    double expected = -1;

    PolygonScene(int w, int h) {
        bench::RequireOk(frame.Create(w, h, 24), "CDibImage::Create");
        item = CreateMeasureItem(kKindAreaLine, 0);
        bench::Check(item != nullptr, "CreateMeasureItem");
        CMeasureBase style;
        style.m_dUnitX = style.m_dUnitY = 1.0;
        item->CopyStyle(style);
        bench::RequireOk(item->m_points.EnsureIndex(12), "CTArray::EnsureIndex");
        item->m_nId = 1;  // a joined item: the polygon is its placed points
        item->m_nPoints = 12;
        const double r = 0.45 * std::min(w, h);
        for (int i = 0; i < 12; ++i) {
            const double a = i * 2 * 3.141592653589793 / 12;
            item->m_points[i] = {w / 2 + r * std::cos(a) * (i % 2 ? 0.8 : 1.0), h / 2 + r * std::sin(a)};
        }
    }
    ~PolygonScene() { item->DeleteItem(); }
    void Run() {
        item->m_values[0] = -1;
        bench::RequireOk(item->Calculate(&frame), "CMeasureBase::Calculate");
        if (expected < 0) expected = item->m_values[0];
        bench::Check(item->m_values[0] > 0 && item->m_values[0] == expected, "polygon area");
    }
};

void AddCase(std::vector<bench::Case>& cases, int w, int h) {
    auto scene = std::make_shared<std::unique_ptr<PolygonScene>>();
    cases.push_back({"polygon area Calculate, 12 points (box picture, GDI fill, count)",
                     std::to_string(w) + "x" + std::to_string(h) + " frame", w * double(h) / 1e6,
                     [scene, w, h] { *scene = std::make_unique<PolygonScene>(w, h); },
                     [scene] { (*scene)->Run(); }});
    cases.back().teardown = [scene] { scene->reset(); };
}

}  // namespace

DV_BENCH {
    AddCase(cases, 2592, 1944);
    AddCase(cases, 5472, 3648);
});

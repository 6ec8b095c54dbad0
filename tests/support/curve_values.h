#ifndef CURVE_VALUES_H
#define CURVE_VALUES_H

#include <QSet>

#include "qcustomplot.h"

// The values the points of one graph hold, to the hundredth: whose they are.
inline QSet<double> curveValues(QCustomPlot *plot, int graph)
{
    QSet<double> values;
    const auto data = plot->graph(graph)->data();
    for (auto it = data->constBegin(); it != data->constEnd(); ++it)
        values.insert(qRound(it->value * 100) / 100.0);
    return values;
}

#endif

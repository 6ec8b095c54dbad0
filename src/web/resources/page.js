// Keeps the server-rendered page live from /api/v1/events and draws the
// device page's charts with Chart.js. Read only: nothing here sends to a
// controller.
(function () {
  'use strict';
  var words = JSON.parse(document.getElementById('words').textContent);
  var body = document.body;
  var address = Number(body.dataset.address);
  var live = document.getElementById('live');

  function shown(key, value) {
    var d = words.decimals[key];
    if (typeof value === 'number' && d !== undefined) return value.toFixed(d);
    return words.codes[value] || String(value);
  }

  function update(root, dev) {
    var state = root.querySelector('[data-state]') || document.querySelector('header [data-state]');
    if (state) {
      state.textContent = words[dev.state];
      state.className = 'state ' + dev.state;
    }
    if (dev.reading) {
      root.querySelectorAll('[data-key]').forEach(function (el) {
        if (el.dataset.key in dev.reading) el.textContent = shown(el.dataset.key, dev.reading[el.dataset.key]);
      });
      var lamps = root.querySelector('[data-lamps]');
      if (lamps) {
        lamps.textContent = dev.lamps.length
          ? dev.lamps.map(function (k) { return words.lamps[k] || k; }).join(', ') : words.none;
      }
      root.querySelectorAll('[data-lamp]').forEach(function (el) {
        el.classList.toggle('lit', dev.lamps.indexOf(el.dataset.lamp) >= 0);
      });
    }
    var energy = root.querySelector('[data-energy]');
    if (energy && dev.energyToday) {
      energy.textContent = dev.energyToday.generated_kwh.toFixed(3) + ' kWh ' + words.generated + ', '
        + dev.energyToday.consumed_kwh.toFixed(3) + ' kWh ' + words.consumed;
    }
  }

  function listen() {
    if (!window.EventSource) return;
    var source = new EventSource('/api/v1/events');
    source.addEventListener('reading', function (e) {
      var dev = JSON.parse(e.data);
      var root = body.dataset.page === 'site'
        ? document.querySelector('.card[data-address="' + dev.address + '"]')
        : (dev.address === address ? document : null);
      if (!root) return;
      update(root, dev);
      body.dataset.updates = String(Number(body.dataset.updates || 0) + 1);
      body.dataset.receivedAt = String(Date.now());
      if (dev.reading) {
        body.dataset.lastReading = dev.reading.time;
        if (live) live.textContent = dev.reading.time.replace('T', ' ').slice(0, 19);
      }
    });
  }

  // Marks a canvas once something is painted on it: a check that the chart
  // is there, for people and for tests.
  function markPainted(canvas) {
    try {
      var c = canvas.getContext('2d');
      var data = c.getImageData(0, 0, canvas.width, canvas.height).data;
      var painted = 0;
      for (var i = 3; i < data.length; i += 4) if (data[i] !== 0) painted++;
      canvas.dataset.painted = String(painted);
    } catch (err) { canvas.dataset.painted = '0'; }
  }

  var colours = ['#e8710a', '#1a73e8', '#12b5cb', '#9334e6', '#d93025'];
  var charts = {};

  function chart(id, config) {
    var canvas = document.getElementById(id);
    if (!canvas || !window.Chart) return;
    if (charts[id]) charts[id].destroy();
    config.options = Object.assign({ animation: false, responsive: true, maintainAspectRatio: false,
                                     interaction: { mode: 'nearest', intersect: false } }, config.options || {});
    charts[id] = new window.Chart(canvas, config);
    markPainted(canvas);
  }

  function get(url) {
    return fetch(url, { credentials: 'same-origin' }).then(function (r) {
      if (!r.ok) throw new Error(url + ': ' + r.status);
      return r.json();
    });
  }

  function twoDigits(n) { return n < 10 ? '0' + n : String(n); }
  // Seconds while the recorded span is short, the date over several days.
  function timeLabel(ms, days, spanMs) {
    var d = new Date(ms);
    var hm = twoDigits(d.getHours()) + ':' + twoDigits(d.getMinutes());
    if (spanMs < 2 * 3600000) hm += ':' + twoDigits(d.getSeconds());
    return days > 1 ? twoDigits(d.getMonth() + 1) + '-' + twoDigits(d.getDate()) + ' ' + hm : hm;
  }

  function curves(days) {
    var to = Date.now();
    var fields = 'pvVoltage,batteryVoltage,batteryCurrent,loadCurrent,batteryTemperature';
    get('/api/v1/devices/' + address + '/history?fields=' + fields + '&from=' + (to - days * 86400000)
        + '&to=' + to + '&max_points=800').then(function (h) {
      var keys = fields.split(',');
      var times = {};
      keys.forEach(function (k) { h.series[k].forEach(function (p) { times[p[0]] = true; }); });
      var axis = Object.keys(times).map(Number).sort(function (a, b) { return a - b; });
      var datasets = keys.map(function (k, i) {
        var at = {};
        h.series[k].forEach(function (p) { at[p[0]] = p[1]; });
        return { label: words.captions[k], data: axis.map(function (t) { return t in at ? at[t] : null; }),
                 borderColor: colours[i], backgroundColor: colours[i], pointRadius: 0, borderWidth: 1.5,
                 spanGaps: true, yAxisID: k === 'batteryTemperature' ? 't' : 'y' };
      });
      chart('curves', { type: 'line', data: { labels: axis.map(function (t) { return timeLabel(t, days, axis[axis.length - 1] - axis[0]); }),
                                              datasets: datasets },
                        options: { scales: { x: { ticks: { maxTicksLimit: 8 } },
                                             t: { position: 'right', grid: { drawOnChartArea: false } } } } });
    }).catch(function () {});
  }

  function bars(id, by, title) {
    get('/api/v1/devices/' + address + '/energy?by=' + by).then(function (e) {
      chart(id, { type: 'bar', data: {
        labels: e.periods.map(function (p) { return p.period; }),
        datasets: [
          { label: words.generated, data: e.periods.map(function (p) { return p.generated_kwh; }),
            backgroundColor: '#e8710a' },
          { label: words.consumed, data: e.periods.map(function (p) { return p.consumed_kwh; }),
            backgroundColor: '#1a73e8' }] },
        options: { plugins: { title: { display: true, text: title } } } });
    }).catch(function () {});
  }

  if (body.dataset.page === 'device') {
    if (window.Chart) {
      var fg = getComputedStyle(body).color;
      window.Chart.defaults.color = fg;
    }
    curves(1);
    bars('days', 'day', words.days);
    bars('months', 'month', words.months);
    document.querySelectorAll('[data-span]').forEach(function (b) {
      b.addEventListener('click', function () {
        document.querySelectorAll('[data-span]').forEach(function (o) { o.classList.toggle('on', o === b); });
        curves(Number(b.dataset.span));
      });
    });
  }
  listen();
})();

// The studio's instruments in the page, beside the picture: the figures and
// the verdict as text, the chart of the last 400 ticks (uPlot), the buttons
// for time, the pace, recording and pictures, the tuning controls, a quivel.cfg to
// apply or download, and a recording to replay. Everything they show comes
// from the studio running in the page (quivel-studio.wasm, studio/web/):
// its panel's lines, its chart's samples and scales, its sliders' ranges and
// the configuration it shows. Everything they ask goes back the studio's own
// way: the buttons press the studio's keys (so that a recording holds them
// as natively), a control let go offers its change as the native panel
// does, and a quivel.cfg is put in CONFIG's place and read again as F5 does.
//
// quivelStudio.costs keeps, for each tick's frame, what the instruments
// cost it in ms: the studio's share (figures, chart sample, lines) plus the
// page's (the text and its layout, the chart, the controls).
'use strict';
var quivelStudio = {costs: [], recordings: [], pictures: [], answers: [], links: []};
(function() {
  var $ = function(id) { return document.getElementById(id); };
  // DOM key codes of the studio's keys that the buttons press; the fresh
  // recording's F9 is pressed with Shift held.
  var KEY = {pause: 80, step: 79, reset: 82, record: 120, 'record-fresh': 120, picture: 123};
  var SHIFT = 16;
  // The pace keys 6 to 9, by the slow-motion divisor each sets.
  var PACE_KEY = {1: 54, 2: 55, 4: 56, 8: 57};
  var CHART_TICKS = 400;
  // The grab's spring, beside the studio's own sliders: its stiffness and
  // damping (GRABK, GRABD), logarithmic from 0.001; the link and quivel.cfg
  // carry them too.
  var GRAB_SLIDERS = [{label: 'GRABK', low: 0.001, high: 1, digits: 3, log: true, grab: 0},
                      {label: 'GRABD', low: 0.001, high: 1, digits: 3, log: true, grab: 1}];
  // The chart's colours, as the native panel draws them.
  var COLOURS = {kinetic: '#ffd933', elastic: '#4dccff', stretch: '#66ff66', compress: '#d980ff', limit: '#ff4040', alarm: '#ff7300'};
  var ENERGY = 'energy', STRETCH = 'stretch';
  var TONES = ['plain', 'good', 'warning', 'bad', 'recording'];

  var module = null;
  var buffers = null;  // the module's heap arrays the studio fills
  var sliders = [];    // the studio's slider table, with the page's elements
  var charts = null;
  var held = null;     // the control the user holds: it does not follow the studio meanwhile

  // Every export takes the studio the run made (module.studioHandle, 0 until
  // it stands) before its own arguments.
  function call(name) {
    var args = [module && module.studioHandle || 0].concat([].slice.call(arguments, 1));
    if (STARTS_ANALYSIS[name]) return afterPaint(name, args);
    return callNow(name, args);
  }
  function callNow(name, args) {
    return module && module['_' + name] ? module['_' + name].apply(null, args) : undefined;
  }

  // The page has one thread: the analysis of a large lattice holds it, and
  // no frame is drawn until its verdict is formed (NZ = NXY = 100 takes
  // seconds, 200 tens of seconds). Before such an analysis starts, the
  // verdict line says what the page waits for, and the call waits two
  // frames so that the line is painted first; calls that come meanwhile
  // follow it in order. A reload reads the lattice from quivel.cfg, an
  // offer of NZ and NXY (index -2) carries it, any other offer retunes the
  // lattice in force.
  var STARTS_ANALYSIS = {quivel_studio_offer: true, quivel_studio_reload: true};
  var LONG_ANALYSIS_MASSES = 20000;
  var checking = null;  // the calls waiting for the line to be painted
  function checkingWords(nz, nxy) {
    return 'checking NZ ' + nz + ' x NXY ' + nxy + ' (' + 2 * nz * nxy +
        ' masses): the analysis runs on the page\'s only thread, and the page waits for it';
  }
  // The same words in a notice along the window's foot, wherever the page
  // is scrolled (a pasted quivel.cfg is applied far below the verdict);
  // empty words take it away, its last words kept for a screen reader's
  // look back.
  function notice(words) {
    if (words) $('waiting').textContent = words;
    $('waiting').hidden = !words;
  }
  function latticeOf(name, args) {
    if (name === 'quivel_studio_offer' && args[1] === -2) return [args[2], args[3]];
    callNow('quivel_studio_values', [args[0], buffers.values]);
    var lattice = [module.HEAPF64[buffers.values >> 3], module.HEAPF64[(buffers.values >> 3) + 1]];
    if (name === 'quivel_studio_reload') {
      var config = module.FS.readFile('quivel.cfg', {encoding: 'utf8'});
      ['NZ', 'NXY'].forEach(function(key, i) {
        var found = new RegExp('^\\s*' + key + '\\s+(\\d+)', 'm').exec(config);
        if (found) lattice[i] = Number(found[1]);
      });
    }
    return lattice;
  }
  function afterPaint(name, args) {
    if (checking) {
      checking.push([name, args]);
      return undefined;
    }
    if (!buffers) return callNow(name, args);
    var lattice = latticeOf(name, args), masses = 2 * lattice[0] * lattice[1];
    if (!(masses >= LONG_ANALYSIS_MASSES)) return callNow(name, args);
    checking = [[name, args]];
    var box = $('verdict');
    box.textContent = checkingWords(lattice[0], lattice[1]);
    box.className = 'plain';
    notice(box.textContent);
    requestAnimationFrame(function() {
      requestAnimationFrame(function() {
        var calls = checking;
        checking = null;
        calls.forEach(function(waiting) { callNow(waiting[0], waiting[1]); });
        notice('');
      });
    });
    return undefined;
  }

  function text(pointer) {
    return module.UTF8ToString(pointer);
  }

  // --- What a run gives the page. ---

  // The configuration and values in force when the picture's context was
  // lost, for the run that follows it; null otherwise.
  var carried = null, carriedGrab = null;

  // The module's hooks, for a run about to start.
  // A run that follows a lost context starts where the last one stood;
  // any other starts from the page's address, whose values the studio puts
  // into quivel.cfg (a link that "Copy link" made, or one sent by someone).
  quivelStudio.hooks = function(target) {
    if (carried !== null) {
      target.startConfig = carried;
      target.startGrab = carriedGrab;
    }
    else target.startLink = location.hash;
    carried = null;
    target.onRecorded = function(name) { recorded(target, name); };
    target.onPicture = function(name) { picture(target, name); };
    target.showInstruments = function(shown) { $('studio').hidden = !shown; };
    // The start-up verdict's analysis, before the first frame: the notice
    // says what the page waits for, and the start waits for it to be painted
    // (the answer 1) where the lattice is large.
    target.onChecking = function(nz, nxy) {
      if (!(2 * nz * nxy >= LONG_ANALYSIS_MASSES)) return 0;
      notice(checkingWords(nz, nxy));
      return 1;
    };
    target.onChecked = function() { notice(''); };
    return target;
  };

  // The picture's context is lost and the run stops: a recording that runs
  // ends, and the next run starts where this one stood.
  quivelStudio.contextLost = function(target) {
    if (target !== module || !module) return;
    call('quivel_studio_end_recording');
    carried = text(call('quivel_studio_config_in_force'));
    carriedGrab = grabSpring();
  };

  // The run has drawn its first frame: the controls take the studio's table.
  function attach(target) {
    module = target;
    buffers = {
      chart: module._malloc(8 * 4 * CHART_TICKS),
      scales: module._malloc(8 * 6),
      values: module._malloc(8 * 8),
    };
    if (sliders.length === 0) buildSliders(JSON.parse(text(call('quivel_studio_sliders'))).concat(GRAB_SLIDERS));
    if (!charts) charts = softwareCanvases(makeCharts);
    $('studio').hidden = false;
    shownValues = null;
    $('config-text').shown = undefined;
  }

  function download(name, blob) {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name.split('/').pop();
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(link.href); }, 1000);
  }

  function recorded(target, name) {
    var bytes = target.FS.readFile(name);
    quivelStudio.recordings.push({name: name, text: new TextDecoder().decode(bytes)});
    download(name, new Blob([bytes], {type: 'text/plain'}));
  }

  // Called after the scene's frame and before the swap: the canvas still
  // holds the frame.
  function picture(target, name) {
    target.canvas.toBlob(function(blob) {
      quivelStudio.pictures.push({name: name, bytes: blob.size});
      download(name, blob);
    }, 'image/png');
  }

  // --- Each tick's frame. ---

  // Answers the page's status line when the lines changed, else null: the
  // status says what the figures say, at the same frame.
  quivelStudio.update = function(target) {
    if (target !== module) attach(target);
    var started = performance.now();
    var studioMs = call('quivel_studio_cost_ms');
    // The lines and the chart each follow the ball five times a second, on
    // different ticks, so that no frame pays for both.
    var lines = linesDue(started);
    var status = null;
    if (lines) {
      status = showLines();
      showControls();
    }
    if ((!lines && started - chartAt >= REFRESH_MS - 5) || started - chartAt > 2 * REFRESH_MS) showChart(started);
    // uPlot draws in a microtask that setData queued, before this one; the
    // layout that the new text needs is forced here, so that it counts too.
    queueMicrotask(function() {
      void $('studio').offsetHeight;
      quivelStudio.costs.push(studioMs + (performance.now() - started));
      if (quivelStudio.costs.length > 2000) quivelStudio.costs.splice(0, 1000);
    });
    return status;
  };

  // Text is set only when it changes, in place: a change costs the page a
  // layout and a paint.
  function say(element, words) {
    if (element.textContent === words) return;
    if (element.firstChild && element.firstChild === element.lastChild && element.firstChild.nodeType === 3) {
      element.firstChild.nodeValue = words;
    } else {
      element.textContent = words;
    }
  }

  // The lines' text follows the ball five times a second, as a meter's
  // figures do, and at once when the studio's state changes: a pause, a
  // step, a reset, a new verdict, a recording. Laying out and painting a
  // dozen lines of text, and redrawing the chart, each cost the page about
  // as much as the ball's own frame; at every tick both would cost it three
  // times as much.
  var lastLines = {at: -Infinity, state: ''};
  var REFRESH_MS = 200;
  function linesDue(now) {
    var paused = call('quivel_studio_paused');
    var tick = call('quivel_studio_tick');
    var state = [paused, paused ? tick : '', tick < lastLines.tick, call('quivel_studio_recording'), call('quivel_studio_pace'),
                 text(call('quivel_studio_verdict'))].join('|');
    lastLines.tick = tick;
    if (state === lastLines.state && now - lastLines.at < REFRESH_MS - 5) return false;
    lastLines.state = state;
    lastLines.at = now;
    return true;
  }

  function showLines() {
    var verdict = text(call('quivel_studio_verdict'));
    var lines = text(call('quivel_studio_lines')).split('\n').filter(Boolean).map(function(line) {
      var tab = line.indexOf('\t');
      return {tone: TONES[Number(line.slice(0, tab))] || 'plain', text: line.slice(tab + 1)};
    });
    // Lines in a row that share a tone go into one element: one text to
    // lay out instead of a dozen.
    var groups = [];
    lines.forEach(function(line) {
      if (line.text === verdict) return;  // shown on its own, above
      var last = groups[groups.length - 1];
      if (last && last.tone === line.tone) last.text += '\n' + line.text;
      else groups.push({tone: line.tone, text: line.text});
    });
    var figures = $('figures');
    while (figures.children.length > groups.length) figures.lastChild.remove();
    groups.forEach(function(group, i) {
      var block = figures.children[i] || figures.appendChild(document.createElement('div'));
      say(block, group.text);
      if (block.className !== group.tone) block.className = group.tone;
    });
    var box = $('verdict');
    var said = verdict || 'verdict: none';
    if (!checking && box.textContent !== said) {
      box.textContent = said;
      box.className = /^stable/.test(verdict) ? 'good' : /^unstable/.test(verdict) ? 'bad' : 'plain';
    }
    say($('pause'), call('quivel_studio_paused') ? 'Resume (P)' : 'Pause (P)');
    var recording = call('quivel_studio_recording');
    say($('record'), recording ? 'Stop recording (F9)' : 'Record (F9)');
    $('record-fresh').disabled = !!recording;
    return statusLine(lines);
  }

  // The panel's first two lines as the page's status: "PAUSED at tick 22"
  // says "Paused at tick 22.", "running at tick 221" with "19.6 ticks/s"
  // says "Running at tick 221: 19.6 ticks/s".
  function statusLine(lines) {
    var state = lines.length ? lines[0].text : '';
    var paused = /^PAUSED/.test(state);
    state = state.charAt(0).toUpperCase() + state.slice(1).replace(/^AUSED/, 'aused');
    return paused || lines.length < 2 ? state + '.' : state + ': ' + lines[1].text;
  }

  // --- The chart: two strips, log10 of each value over the studio's scales. ---

  // Each strip as the native panel draws it: a frame, its series, no axes
  // (a canvas's axis text is most of what a redraw costs), and its scale in
  // decades written above it, with the series' names in their colours.
  var ranges = {};  // each strip's range of log10, by its name
  function strip(name, series, height) {
    ranges[name] = [0, 1];
    var caption = document.createElement('div');
    caption.className = 'strip-caption';
    caption.innerHTML = series.map(function(s) {
      return '<span style="color: ' + s[1] + '">' + s[0] + '</span>';
    }).join(', ') + ' <span class="scale"></span>';
    var box = document.createElement('div');
    box.className = 'strip';
    $('chart').appendChild(caption);
    $('chart').appendChild(box);
    var plot = new uPlot({
      width: chartWidth(), height: height, legend: {show: false}, cursor: {show: false},
      // One redraw a tick: setData takes each strip's range from the studio's scales.
      scales: {x: {time: false, range: function() { return [-(CHART_TICKS - 1), 0]; }},
               y: {range: function() { return ranges[name]; }}},
      axes: [{show: false}, {show: false}],
      padding: [2, 2, 2, 2],
      // The alarm's tick, as a vertical line through the strip.
      hooks: {draw: [function(u) {
        if (alarmAt === null) return;
        var x = Math.round(u.valToPos(alarmAt, 'x', true)) + 0.5, c = u.ctx;
        c.strokeStyle = COLOURS.alarm;
        c.lineWidth = 1;
        c.beginPath();
        c.moveTo(x, u.bbox.top);
        c.lineTo(x, u.bbox.top + u.bbox.height);
        c.stroke();
      }]},
      series: [{}].concat(series.map(function(s) { return {label: s[0], stroke: s[1], width: 1, points: {show: false}}; }))
    }, [[]].concat(series.map(function() { return []; })), box);
    plot.scaleText = caption.lastChild;
    return plot;
  }

  function showScale(plot, range) {
    var words = '1e' + range[0] + ' .. 1e' + range[1];
    if (plot.scaleText.textContent !== words) plot.scaleText.textContent = words;
  }

  function chartWidth() {
    return Math.max(200, Math.floor($('chart').clientWidth || 320) - 2);
  }

  // uPlot's canvases, drawn by the processor rather than the GPU: they are
  // redrawn five times a second, and in a browser whose GPU is emulated on
  // the processor (SwiftShader, as in the test) each GPU canvas's redraw
  // cost the ball its pace on two cores (18.6 ticks a second, not 19.6).
  function softwareCanvases(make) {
    var getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function(type, options) {
      return getContext.call(this, type, type === '2d' ? Object.assign({willReadFrequently: true}, options) : options);
    };
    try {
      return make();
    } finally {
      HTMLCanvasElement.prototype.getContext = getContext;
    }
  }

  function makeCharts() {
    var made = {
      energy: strip(ENERGY, [['kinetic', COLOURS.kinetic], ['elastic', COLOURS.elastic]], 80),
      stretch: strip(STRETCH, [['stretch - 1', COLOURS.stretch], ['1 - compression', COLOURS.compress], ['MLF - 1', COLOURS.limit]], 80),
      width: chartWidth()
    };
    new ResizeObserver(function() {
      var width = chartWidth();
      if (width === made.width) return;
      made.width = width;
      made.energy.setSize({width: width, height: 80});
      made.stretch.setSize({width: width, height: 80});
    }).observe($('chart'));
    return made;
  }

  function log10(value) {
    return value > 0 && isFinite(value) ? Math.log10(value) : null;  // zero, NaN: a gap
  }

  var chartAt = -Infinity;
  var alarmAt = null;  // the alarm's x on the chart, null while it is off it
  function showChart(now) {
    chartAt = now;
    var n = call('quivel_studio_chart', buffers.chart);
    call('quivel_studio_scales', buffers.scales);
    var heap = module.HEAPF64;
    var samples = heap.subarray(buffers.chart >> 3, (buffers.chart >> 3) + 4 * n);
    var scales = heap.slice(buffers.scales >> 3, (buffers.scales >> 3) + 6);
    alarmAt = scales[5] < 0 ? null : scales[5] - (n - 1);
    var x = [], kinetic = [], elastic = [], stretch = [], compress = [], limit = [];
    // As the native chart draws them: a value beyond its strip on the strip's edge.
    var within = function(low, high, value) { return value === null ? null : Math.min(high, Math.max(low, value)); };
    for (var i = 0; i < n; i++) {
      x.push(i - (n - 1));
      kinetic.push(within(scales[0], scales[1], log10(samples[4 * i])));
      elastic.push(within(scales[0], scales[1], log10(samples[4 * i + 1])));
      stretch.push(within(scales[2], scales[3], log10(samples[4 * i + 2] - 1)));
      compress.push(within(scales[2], scales[3], log10(1 - samples[4 * i + 3])));
      limit.push(isFinite(scales[4]) ? scales[4] : null);
    }
    ranges[ENERGY] = [scales[0], scales[1]];
    ranges[STRETCH] = [scales[2], scales[3]];
    showScale(charts.energy, ranges[ENERGY]);
    showScale(charts.stretch, ranges[STRETCH]);
    charts.energy.setData([x, kinetic, elastic]);
    charts.stretch.setData([x, stretch, compress, limit]);
  }

  // --- The tuning controls. ---

  // A slider's position, 0 to 1000, for a value, and back: along the value's
  // logarithm where the studio's slider is logarithmic (from the smallest
  // value its digits show when the range starts at 0, as the native panel's).
  var STEPS = 1000;
  function position(s, value) {
    if (!s.log) return Math.round(STEPS * (value - s.low) / (s.high - s.low));
    var low = s.low > 0 ? s.low : Math.pow(10, -s.digits);
    if (value <= low) return 0;
    return Math.round(STEPS * Math.log(value / low) / Math.log(s.high / low));
  }
  function valueAt(s, at) {
    if (!s.log) return s.low + (s.high - s.low) * at / STEPS;
    if (at <= 0) return s.low;
    var low = s.low > 0 ? s.low : Math.pow(10, -s.digits);
    return Number((low * Math.pow(s.high / low, at / STEPS)).toPrecision(4));
  }

  function buildSliders(table) {
    var box = $('sliders');
    table.forEach(function(s, index) {
      var id = s.label.toLowerCase();
      var row = document.createElement('div');
      row.className = 'slider';
      row.innerHTML = '<label for="' + id + '">' + s.label + '</label>' +
          '<input type="range" id="' + id + '" min="0" max="' + STEPS + '" step="1">' +
          '<input type="number" id="' + id + '-value" step="any" aria-label="' + s.label + ' value">';
      box.appendChild(row);
      var slider = row.children[1], field = row.children[2];
      s.index = index;
      s.slider = slider;
      s.field = field;
      slider.addEventListener('input', function() {
        held = slider;
        field.value = valueAt(s, Number(slider.value));
        slider.setAttribute('aria-valuetext', s.label + ' ' + field.value);
      });
      // Let go: the value is offered, as the native slider offers it.
      slider.addEventListener('change', function() {
        held = null;
        offer(index, valueAt(s, Number(slider.value)));
      });
      field.addEventListener('focus', function() { held = field; });
      field.addEventListener('blur', function() { if (held === field) held = null; });
      field.addEventListener('change', function() {
        if (field.value !== '' && isFinite(Number(field.value))) offer(index, Number(field.value));
      });
      sliders.push(s);
    });
  }

  function offer(index, value, other) {
    var s = sliders[index];
    if (s && s.grab !== undefined) {
      var spring = grabSpring();
      spring[s.grab] = value;
      call('quivel_studio_set_grab_spring', spring[0], spring[1]);
      return;
    }
    call('quivel_studio_offer', index, value, other || 0);
  }

  function grabSpring() {
    call('quivel_studio_grab_spring', buffers.values);
    return Array.prototype.slice.call(module.HEAPF64.subarray(buffers.values >> 3, (buffers.values >> 3) + 2));
  }

  // The controls follow the configuration the studio shows, but for the
  // one the user holds and NZ and NXY while they are being edited.
  function showControls() {
    call('quivel_studio_values', buffers.values);
    var v = module.HEAPF64.slice(buffers.values >> 3, (buffers.values >> 3) + 8);
    var values = {NZ: v[0], NXY: v[1], FD: v[2], KS: v[3], KD: v[4], MLF: v[5], STMM: v[6], DRAG: v[7]};
    var spring = grabSpring();
    values.GRABK = spring[0];
    values.GRABD = spring[1];
    sliders.forEach(function(s) {
      var value = values[s.label];
      var shown = String(Number(value.toFixed(s.digits)));
      if (held !== s.slider) {
        var at = String(position(s, value));
        if (s.slider.value !== at) s.slider.value = at;
        // A screen reader says the value, not the slider's 0 to 1000.
        var words = s.label + ' ' + shown;
        if (s.slider.getAttribute('aria-valuetext') !== words) s.slider.setAttribute('aria-valuetext', words);
      }
      if (held !== s.field && held !== s.slider) {
        if (s.field.value !== shown) s.field.value = shown;
      }
    });
    if (document.activeElement !== $('stmm') && $('stmm').value !== String(values.STMM)) {
      $('stmm').value = String(values.STMM);
    }
    var pauses = !!call('quivel_studio_alarm_pauses');
    if ($('alarm-pause').checked !== pauses) $('alarm-pause').checked = pauses;
    var pace = String(call('quivel_studio_pace'));
    if (document.activeElement !== $('pace') && $('pace').value !== pace) $('pace').value = pace;
    var lattice = $('lattice');
    if (!lattice.edited) {
      if ($('nz').value !== String(values.NZ)) $('nz').value = String(values.NZ);
      if ($('nxy').value !== String(values.NXY)) $('nxy').value = String(values.NXY);
    }
    $('apply-lattice').disabled = !lattice.edited;
    showConfigText(v);
  }

  // The text box shows CONFIG with the values in force, from the start and
  // after every change, until the user edits it; applying it hands it back.
  var shownValues = null, valuesNow = null;
  function showConfigText(values) {
    var key = Array.prototype.join.call(values, ' ');
    valuesNow = key;
    var box = $('config-text');
    // Edited: the box no longer holds the text last put there.
    var edited = box.shown !== undefined && box.value !== box.shown;
    if (key === shownValues || edited || document.activeElement === box) return;
    shownValues = key;
    var words = text(call('quivel_studio_config_in_force'));
    if (box.value !== words) box.value = words;
    box.shown = words;
  }

  // --- quivel.cfg and recordings, through the studio's files. ---

  function applyConfig() {
    if (!module || !module.FS) return;
    module.FS.writeFile('quivel.cfg', $('config-text').value);
    call('quivel_studio_reload');
    // The box shows the text applied; the values its reading brings in
    // are shown once they are in force.
    $('config-text').shown = $('config-text').value;
    shownValues = valuesNow;
  }

  // Save's text, as the native Save would write it to CONFIG, downloaded
  // as quivel.cfg; the log says why when Save would refuse.
  function downloadConfig() {
    if (!module) return;
    var saved = text(call('quivel_studio_config_text'));
    if (saved !== '') download('quivel.cfg', new Blob([saved], {type: 'text/plain'}));
  }

  // The values in force into the page's address, and the address onto the
  // clipboard where the browser allows it (the address bar holds it either
  // way): the link opens the same setting in another browser. The studio's
  // log says what it holds.
  function copyLink() {
    if (!module) return;
    var link = text(call('quivel_studio_link'));
    if (!link) return;
    history.replaceState(null, '', link);
    quivelStudio.links.push(location.href);
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(location.href).catch(function() { /* the address bar holds it */ });
    }
  }

  function replay(file) {
    file.text().then(function(content) {
      if (!module || !module.FS) return;
      try { module.FS.mkdir('/replay'); } catch (e) { /* there already */ }
      var path = '/replay/' + file.name;
      module.FS.writeFile(path, content);
      var name = module._malloc(module.lengthBytesUTF8(file.name) + 1);
      var where = module._malloc(module.lengthBytesUTF8(path) + 1);
      module.stringToUTF8(file.name, name, module.lengthBytesUTF8(file.name) + 1);
      module.stringToUTF8(path, where, module.lengthBytesUTF8(path) + 1);
      var answer = text(call('quivel_studio_replay', where, name));
      module._free(name);
      module._free(where);
      module.FS.unlink(path);
      quivelStudio.answers.push(answer);
      $('replay-answer').textContent = answer;
      $('replay-answer').className = /matched/.test(answer) ? 'good' : 'bad';
    });
  }

  // --- The controls' wiring, once. ---

  function pressStudioKey(code, shift) {
    if (!module || !module.pressKey) return;
    if (shift) module.pressKey(SHIFT, true);
    module.pressKey(code, true);
    module.pressKey(code, false);
    if (shift) module.pressKey(SHIFT, false);
  }

  Object.keys(KEY).forEach(function(id) {
    $(id).addEventListener('mousedown', function(event) { event.preventDefault(); });  // the picture keeps the focus
    $(id).addEventListener('click', function() { pressStudioKey(KEY[id], id === 'record-fresh'); });
  });
  // A pace chosen presses its key, as a recording holds it natively; the
  // picture takes the keys back.
  $('pace').addEventListener('change', function() {
    pressStudioKey(PACE_KEY[$('pace').value]);
    $('canvas').focus();
  });
  $('alarm-pause').addEventListener('change', function() {
    call('quivel_studio_set_alarm_pauses', $('alarm-pause').checked ? 1 : 0);
    $('canvas').focus();
  });
  $('download-config').addEventListener('mousedown', function(event) { event.preventDefault(); });
  $('download-config').addEventListener('click', downloadConfig);
  $('copy-link').addEventListener('mousedown', function(event) { event.preventDefault(); });
  $('copy-link').addEventListener('click', copyLink);
  $('stmm').addEventListener('change', function() { offer(-1, Number($('stmm').value)); });
  ['nz', 'nxy'].forEach(function(id) {
    $(id).addEventListener('input', function() { $('lattice').edited = true; });
  });
  $('apply-lattice').addEventListener('click', function() {
    $('lattice').edited = false;
    offer(-2, Number($('nz').value), Number($('nxy').value));
  });
  $('config-file').addEventListener('change', function() {
    var file = $('config-file').files[0];
    if (file) file.text().then(function(content) { $('config-text').value = content; applyConfig(); });
  });
  $('apply-config').addEventListener('click', applyConfig);
  $('replay-file').addEventListener('change', function() {
    var file = $('replay-file').files[0];
    if (file) replay(file);
    $('replay-file').value = '';
  });
})();

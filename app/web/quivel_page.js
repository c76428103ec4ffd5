// The page around quivel: it fetches the program and its data with one
// loading indicator, starts a run of quivel on the canvas (and a new one,
// without a reload, after Escape or a lost WebGL context), fits the canvas
// to the space it has, and gives the push buttons, the drag and full screen.
// The keys themselves reach the program through quivel_web.js.
//
// quivelPage keeps what a reader (or a test) wants to know: when each
// tick's frame was handed to the browser in the current run, the first
// frame of the first run (ms after navigation, as are loadedMs, when every
// file was in and the wasm compiled, and startedMs, when the first run was
// handed its Module), how the run ended, the bytes loaded, and the current
// run's Module.
'use strict';
var quivelPage = {
  tickTimes: [], firstFrameMs: null, exitStatus: null, loadedBytes: 0, totalBytes: 0,
  loadedMs: null, startedMs: null, run: 0, module: null, contextLost: false
};
(function() {
  // The size of each file this script fetches, as the build made it: for
  // the page with the studio, and for quivel alone (?bare).
  var FETCHED_BY_PAGE = @QUIVEL_FETCHED@;
  // The picture's own size: a drag is counted in its pixels, as natively.
  var PICTURE_WIDTH = 800;
  var SDL_TAB = 9;

  var $ = function(id) { return document.getElementById(id); };
  var query = location.search.length > 1 ? location.search.slice(1).split('&').map(decodeURIComponent) : [];
  // ?bare shows quivel alone; the rest of the query is the command line:
  // index.html?a&--version runs quivel with the arguments "a" and "--version".
  var bare = query.indexOf('bare') >= 0;
  var commandLine = query.filter(function(word) { return word !== 'bare'; });
  if (bare) document.body.classList.add('bare');
  // The page runs the studio (quivel-studio.js, which takes no command line)
  // with its instruments beside the picture; ?bare runs quivel alone.
  var FETCHED = FETCHED_BY_PAGE[bare ? 'bare' : 'studio'];
  var PROGRAM = bare ? 'quivel.js' : 'quivel-studio.js';
  var WASM = bare ? 'quivel.wasm' : 'quivel-studio.wasm';

  function say(text, ended) {
    $('status').textContent = text;
    $('status').className = ended ? 'ended' : '';
  }

  function grouped(n) {
    return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ' ');
  }

  // --- Loading: every file in bytes, against the sizes the build knows. ---

  function showLoading() {
    var bar = $('loading');
    bar.max = quivelPage.totalBytes;
    bar.value = quivelPage.loadedBytes;
    var done = quivelPage.loadedBytes >= quivelPage.totalBytes;
    say((done ? 'Starting quivel: ' : 'Loading quivel: ') + grouped(quivelPage.loadedBytes) + ' of ' +
        grouped(quivelPage.totalBytes) + ' bytes');
  }

  function fetchBytes(name) {
    return fetch(name).then(function(response) {
      if (!response.ok) throw new Error(name + ': ' + response.status + ' ' + response.statusText);
      var reader = response.body.getReader();
      var parts = [];
      var length = 0;
      function pump() {
        return reader.read().then(function(chunk) {
          if (chunk.done) {
            var bytes = new Uint8Array(length);
            parts.reduce(function(at, part) { bytes.set(part, at); return at + part.length; }, 0);
            return bytes;
          }
          parts.push(chunk.value);
          length += chunk.value.length;
          quivelPage.loadedBytes += chunk.value.length;
          showLoading();
          return pump();
        });
      }
      return pump();
    });
  }

  // The canvas's WebGL context, asked for before a run starts, with the
  // attributes that the emulation would ask for (SDL's defaults: a depth
  // buffer, no alpha, stencil or antialiasing); the emulation then finds it
  // made. Null where the browser has no WebGL. Asked for any earlier, while
  // the page is still being read, it costs the first frame some 100 ms more.
  function makeContext(canvas) {
    return canvas.getContext('webgl', {antialias: false, alpha: false, depth: true, stencil: false});
  }

  // --- The program's error stream is its log. ---

  // One byte at a time: a line shows as it grows, as on a terminal
  // ("Sphere init..." and later "finished"). Without a command line the
  // argument echo is the one line "0/0 quivel", which tells a reader
  // nothing; it is left out.
  var logBytes = [];
  var logQueued = false;
  var echoPending = false;
  function flushLog() {
    logQueued = false;
    var text = new TextDecoder().decode(new Uint8Array(logBytes));
    logBytes = [];
    if (echoPending) {
      if (text.indexOf('\n') < 0 && '0/0 quivel\n'.indexOf(text) === 0) return;
      echoPending = false;
      if (text.indexOf('0/0 quivel\n') === 0) text = text.slice('0/0 quivel\n'.length);
    }
    var log = $('log');
    log.textContent += text;
    log.scrollTop = log.scrollHeight;
  }
  function logByte(code) {
    if (code === null) return;
    logBytes.push(code & 0xff);
    if (!logQueued) {
      logQueued = true;
      Promise.resolve().then(flushLog);
    }
  }

  // Ticks per second over the last 10 s, once 10 s of ticks have run.
  function rate() {
    var t = quivelPage.tickTimes, n = t.length;
    if (n < 2 || t[n - 1] - t[0] < 10000) return '';
    var from = n - 1;
    while (from > 0 && t[n - 1] - t[from - 1] <= 10000) from--;
    return '; ' + ((n - 1 - from) / 10).toFixed(1) + ' ticks per second over the last 10 s';
  }

  // --- A run of quivel. ---

  var files = null;       // name -> bytes, kept for the next run
  var compiled = null;    // quivel.wasm as a WebAssembly.Module
  var dataScript = null;  // quivel-data.js, run once per run against its Module
  var sized = false;      // the canvas follows its box once start-up has drawn

  // The first run takes the page's canvas; a later run a new one, as the
  // old one's context may be lost for good.
  function runCanvas() {
    var old = $('canvas');
    if (quivelPage.run === 1) return old;
    var canvas = old.cloneNode(false);
    canvas.width = 800;
    canvas.height = 600;
    old.parentNode.replaceChild(canvas, old);
    watchCanvas(canvas);
    return canvas;
  }

  function watchCanvas(canvas) {
    // A run left behind by a restart may still hear of its old canvas.
    canvas.addEventListener('webglcontextlost', function(event) {
      event.preventDefault();  // without this the browser never restores the context
      if (canvas === $('canvas')) contextLost();
    });
    canvas.addEventListener('webglcontextrestored', function() {
      if (canvas === $('canvas')) startRun('The WebGL context came back: quivel restarted.');
    });
    watchDrag(canvas);
  }

  function startRun(note) {
    // A run still going ends at its next frame: the main loop's pause ends
    // the program, quietly, as its page no longer listens.
    var previous = quivelPage.module;
    if (previous && quivelPage.exitStatus === null && previous.pauseMainLoop) previous.pauseMainLoop();
    quivelPage.run++;
    quivelPage.tickTimes = [];
    quivelPage.exitStatus = null;
    quivelPage.contextLost = false;
    sized = false;
    $('restart').hidden = true;
    $('log').textContent = '';
    echoPending = commandLine.length === 0;
    var canvas = runCanvas();
    if (!makeContext(canvas)) {
      say('quivel needs WebGL, which this browser does not offer.', true);
      $('loading').hidden = true;
      return;
    }
    var module = {
      canvas: canvas,
      arguments: commandLine.slice(),
      thisProgram: 'quivel',
      stderr: logByte,
      // The runtime's own notes (the GL emulation's warnings among them) are
      // not quivel's log: they go to the browser's console.
      print: function(text) { console.log(text); },
      printErr: function(text) { console.warn(text); },
      // The wasm was compiled once, as soon as it came; each run makes its
      // own instance of it.
      instantiateWasm: function(imports, receive) {
        WebAssembly.instantiate(compiled, imports).then(function(instance) { receive(instance, compiled); })
            .catch(function(error) { stopped('quivel could not start: ' + error.message); });
        return {};
      },
      // The data package takes its bytes from here, not from the network.
      getPreloadedPackage: function() { return files['quivel.data'].slice().buffer; },
      toggleFullScreen: toggleFullScreen,
      // A frame runs only for the current run and a context that is not
      // lost: the loss's event comes as a task of its own, after any frame
      // already due, and the emulation's GL calls fail on a lost context.
      // (Pausing the main loop instead would end the program.)
      preMainLoop: function() {
        if (quivelPage.module !== module) return false;
        if (module.ctx && module.ctx.isContextLost()) contextLost();
        return !quivelPage.contextLost;
      },
      onTick: function() { onTick(module, note); },
      onExit: function(code) { if (quivelPage.module === module) ended(code); },
      onAbort: function(what) { if (quivelPage.module === module) stopped('quivel stopped: ' + what); },
      setStatus: function() {}
    };
    if (!bare) quivelStudio.hooks(module);
    quivelPage.module = module;
    if (quivelPage.startedMs === null) quivelPage.startedMs = performance.now();
    dataScript(module);
    createQuivel(module);
    canvas.focus();
  }

  function onTick(module, note) {
    if (quivelPage.module !== module) return;
    var now = performance.now();
    quivelPage.tickTimes.push(now);
    var n = quivelPage.tickTimes.length;
    if (n === 1) {
      if (quivelPage.firstFrameMs === null) quivelPage.firstFrameMs = now;
      $('loading').hidden = true;
      sized = true;
      fitCanvas();
    }
    showSteered();
    var noted = note && n < 100 ? note + ' ' : '';
    if (!bare) {
      // The studio's status is its figures' own first lines, as they change.
      var status = quivelStudio.update(module);
      if (status !== null) say(noted + status);
    } else if (n % 20 === 1) {
      say(noted + 'Running: ' + n + ' ticks' + rate());
    }
  }

  function ended(code) {
    $('waiting').hidden = true;  // no analysis goes on in a run that ended
    quivelPage.exitStatus = code;
    say('quivel ended with status ' + code + (code === 0 ? '.' : ': see the log below.'), true);
    $('restart').hidden = false;
  }

  function stopped(text) {
    $('waiting').hidden = true;
    say(text, true);
    $('restart').hidden = false;
  }

  // The emulation's GL state cannot be made again on a restored context:
  // the run stops where it is, and a new one starts once the browser gives
  // the context back, or at the restart button.
  function contextLost() {
    var module = quivelPage.module;
    if (quivelPage.exitStatus !== null || !module || quivelPage.contextLost) return;
    quivelPage.contextLost = true;
    module.releaseKeys();
    if (!bare) quivelStudio.contextLost(module);
    // The studio's tick is the ball's, as its figures count it; quivel's the frames'.
    var tick = !bare && module._quivel_studio_tick ? module._quivel_studio_tick(module.studioHandle || 0) : quivelPage.tickTimes.length;
    stopped('The picture\'s WebGL context was lost: quivel is paused at tick ' + tick +
            '. It restarts when the browser gives the context back, or with the button.');
  }

  // --- The canvas's drawing size: its box's size in device pixels. ---

  function fitCanvas() {
    var module = quivelPage.module;
    if (!sized || !module || !module.setPictureSize || quivelPage.exitStatus !== null) return;
    var box = $('frame').getBoundingClientRect();
    var ratio = window.devicePixelRatio || 1;
    var width = Math.max(1, Math.round(box.width * ratio));
    var height = Math.max(1, Math.round(box.height * ratio));
    var canvas = module.canvas;
    if (canvas.width !== width || canvas.height !== height) module.setPictureSize(width, height);
  }

  function watchSize() {
    new ResizeObserver(fitCanvas).observe($('frame'));
    // A zoom or another screen changes the ratio without changing the box.
    (function watchRatio() {
      matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)').addEventListener('change', function() {
        fitCanvas();
        watchRatio();
      }, {once: true});
    })();
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if ($('stage').requestFullscreen) {
      $('stage').requestFullscreen().catch(function(error) { console.warn('full screen: ' + error.message); });
    }
  }

  // --- Pushing and turning without a keypad. ---

  // Each push button holds its keypad key down for as long as it is held,
  // with the mouse, a finger or the keyboard (Space, Enter).
  function watchPushButton(button) {
    var keyCode = Number(button.dataset.key);
    var press = function(down) {
      button.classList.toggle('held', down);
      if (quivelPage.module && quivelPage.module.pressKey) quivelPage.module.pressKey(keyCode, down);
    };
    button.addEventListener('mousedown', function(event) { event.preventDefault(); });  // the picture keeps the focus
    button.addEventListener('pointerdown', function(event) {
      button.setPointerCapture(event.pointerId);
      press(true);
    });
    ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function(type) {
      button.addEventListener(type, function() { press(false); });
    });
    button.addEventListener('keydown', function(event) {
      if ((event.key === ' ' || event.key === 'Enter') && !event.repeat) press(true);
    });
    button.addEventListener('keyup', function(event) {
      if (event.key === ' ' || event.key === 'Enter') press(false);
    });
    button.addEventListener('blur', function() { press(false); });
    button.addEventListener('contextmenu', function(event) { event.preventDefault(); });
  }

  // quivel's Tab, which the page leaves to the browser (it moves the focus
  // on): control passes on the release. The heading follows at the next
  // tick (showSteered).
  function steer() {
    var module = quivelPage.module;
    if (!module || !module.pressKey) return;
    module.pressKey(SDL_TAB, true);
    module.pressKey(SDL_TAB, false);
  }

  function showSteered() {
    var module = quivelPage.module;
    if (!module || !module._quivel_web_steered || quivelPage.exitStatus !== null) return;
    var camera = module._quivel_web_steered(module.quivelShell || 0) === 1;
    if (camera === showSteered.camera) return;
    showSteered.camera = camera;
    $('steered').textContent = camera ? 'Fly the camera' : 'Push the ball';
    $('steer').textContent = camera ? 'Steer the ball' : 'Steer the camera';
  }

  // A drag on the picture, with the mouse or a finger. In the studio one
  // that starts on the ball takes hold of the mass under it and pulls it
  // (every finger its own, up to the studio's limit); one that starts off
  // the ball turns the camera, whatever the keys steer. In ?bare quivel
  // has no grab: a drag turns what is steered as the mouse does natively,
  // its motion, in the picture's own pixels, going to SDL's relative
  // motion. A mouse click that did not drag takes the pointer instead, as
  // before. Each pointer is captured, so a finger that slides off the
  // picture keeps its grab until it lifts.
  function watchDrag(canvas) {
    var drags = {};  // pointerId -> {grab: the studio's pointer number, or -1; x, y; moved; mouse}
    var turn = {x: 0, y: 0};  // the camera's turn not yet handed over, pixels
    // Where the event falls on the picture, in its drawing pixels from the
    // top left corner, as the studio's picking counts them.
    var onPicture = function(event) {
      var box = canvas.getBoundingClientRect();
      return {x: (event.clientX - box.left) * canvas.width / Math.max(1, box.width),
              y: (event.clientY - box.top) * canvas.height / Math.max(1, box.height)};
    };
    // The studio numbers its pointers from 0, the mouse's; each finger takes
    // the lowest number no other pointer holds.
    var pointerNumber = function(event) {
      if (event.pointerType === 'mouse') return 0;
      var taken = {};
      Object.keys(drags).forEach(function(id) { taken[drags[id].number] = true; });
      for (var n = 1; ; n++) if (!taken[n]) return n;
    };
    var studio = function() {
      var module = quivelPage.module;
      return !bare && module && module.studioHandle && module._quivel_studio_turn_camera && quivelPage.exitStatus === null &&
          !quivelPage.contextLost ? module : null;
    };
    var letGo = function(drag) {
      var module = studio();
      if (drag.grabbed && module && module._quivel_studio_let_go) module._quivel_studio_let_go(module.studioHandle, drag.number);
    };
    canvas.addEventListener('pointerdown', function(event) {
      canvas.focus();
      if (document.pointerLockElement === canvas || drags[event.pointerId]) return;
      canvas.setPointerCapture(event.pointerId);
      var drag = {number: pointerNumber(event), x: event.clientX, y: event.clientY, moved: 0,
                  mouse: event.pointerType === 'mouse', grabbed: false};
      var module = studio();
      if (module && module._quivel_studio_grab && (!drag.mouse || event.button === 0)) {
        var at = onPicture(event);
        drag.grabbed = module._quivel_studio_grab(module.studioHandle, drag.number, at.x, at.y) === 1;
      }
      drags[event.pointerId] = drag;
    });
    canvas.addEventListener('pointermove', function(event) {
      var drag = drags[event.pointerId];
      if (!drag || document.pointerLockElement === canvas) return;
      var scale = PICTURE_WIDTH / Math.max(1, canvas.getBoundingClientRect().width);
      var dx = event.clientX - drag.x, dy = event.clientY - drag.y;
      drag.x = event.clientX;
      drag.y = event.clientY;
      drag.moved += Math.abs(dx) + Math.abs(dy);
      var module = studio();
      if (drag.grabbed) {
        var at = onPicture(event);
        if (module) module._quivel_studio_drag(module.studioHandle, drag.number, at.x, at.y);
      } else if (module) {
        turn.x += dx * scale;
        turn.y += dy * scale;
        var whole = {x: Math.trunc(turn.x), y: Math.trunc(turn.y)};
        turn.x -= whole.x;
        turn.y -= whole.y;
        if (whole.x || whole.y) module._quivel_studio_turn_camera(module.studioHandle, whole.x, whole.y);
      } else if (bare && quivelPage.module && quivelPage.module.addMotion) {
        quivelPage.module.addMotion(dx * scale, dy * scale);
      }
    });
    var end = function(event) {
      var drag = drags[event.pointerId];
      if (!drag) return null;
      delete drags[event.pointerId];
      letGo(drag);
      return drag;
    };
    canvas.addEventListener('pointerup', function(event) {
      var drag = end(event);
      var click = drag && !drag.grabbed && drag.mouse && drag.moved < 4 && event.button === 0;
      if (click && quivelPage.exitStatus === null) canvas.requestPointerLock();
    });
    ['pointercancel', 'lostpointercapture'].forEach(function(type) { canvas.addEventListener(type, end); });
  }

  // --- Start. ---

  // Runs a fetched script; resolves once it has run.
  function runScript(name) {
    return new Promise(function(resolve, reject) {
      var script = document.createElement('script');
      script.src = URL.createObjectURL(new Blob([files[name]], {type: 'text/javascript'}));
      script.onload = resolve;
      script.onerror = function() { reject(new Error(name + ' did not run')); };
      document.body.appendChild(script);
    });
  }

  function load() {
    quivelPage.totalBytes = Object.keys(FETCHED).reduce(function(sum, name) { return sum + FETCHED[name]; }, 0);
    showLoading();
    var names = Object.keys(FETCHED);
    var fetching = Promise.all(names.map(function(name) {
      var bytes = fetchBytes(name);
      return name !== WASM ? bytes : bytes.then(function(wasm) {
        return WebAssembly.compile(wasm).then(function(module) { compiled = module; return wasm; });
      });
    }));
    watchCanvas($('canvas'));
    fetching.then(function(all) {
      quivelPage.loadedMs = performance.now();
      files = {};
      names.forEach(function(name, i) { files[name] = all[i]; });
      var text = new TextDecoder().decode(files['quivel-data.js']);
      dataScript = new Function('Module', text);
      if (!bare) {  // the instruments first: the chart, its style and the studio's page
        var style = document.createElement('style');
        style.textContent = new TextDecoder().decode(files['uPlot.min.css']);
        document.head.appendChild(style);
        return runScript('uPlot.iife.min.js').then(function() { return runScript('studio-page.js'); });
      }
    }).then(function() {
      return runScript(PROGRAM);
    }).then(function() {
      startRun('');
    }).catch(function(error) {
      stopped('quivel could not be loaded: ' + error.message);
      $('restart').hidden = true;
    });
  }

  document.querySelectorAll('#pad button').forEach(watchPushButton);
  // A click on these leaves the focus, and so the keys, with the picture.
  ['steer', 'full-screen'].forEach(function(id) {
    $(id).addEventListener('mousedown', function(event) { event.preventDefault(); });
  });
  $('steer').addEventListener('click', steer);
  $('full-screen').addEventListener('click', toggleFullScreen);
  $('restart').addEventListener('click', function() { startRun('quivel restarted.'); });
  // A fault that escapes the program stops it; the page says so instead of
  // going on showing "Running".
  window.addEventListener('error', function(event) {
    if (quivelPage.module && quivelPage.exitStatus === null) stopped('quivel stopped: ' + event.message);
  });

  if (location.protocol === 'file:') {
    say('This page must be served, not opened from a file: run ./run.sh --web in the quivel folder and open ' +
        'the address it prints (http://127.0.0.1:8000/ unless that port is taken).', true);
    $('loading').hidden = true;
    return;
  }
  watchSize();
  load();
})();

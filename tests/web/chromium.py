"""Headless Chromium for the browser tests, driven over the DevTools protocol through a pipe (no
port, no third-party client), and the local server the pages need: pages with threads need
cross-origin isolation, so every response carries the two headers that give it."""

import base64
import functools
import http.server
import json
import os
import queue
import re
import shutil
import subprocess
import tempfile
import threading
import time


class Server:
    """Serves `root` on 127.0.0.1 at a free port, with the cross-origin isolation headers
    (unless `isolated` is false)."""

    def __init__(self, root, port=0, quiet=True, isolated=True):
        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                              '.wasm': 'application/wasm', '.js': 'text/javascript'}

            def end_headers(self):
                if isolated:
                    self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
                    self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
                self.send_header('Cache-Control', 'no-store')
                super().end_headers()

            def log_message(self, *args):
                if not quiet:
                    super().log_message(*args)

        self.httpd = http.server.ThreadingHTTPServer(
            ('127.0.0.1', port), functools.partial(Handler, directory=root))
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return f'http://127.0.0.1:{self.port}/{path}'

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def find_chromium():
    """Chromium from $CHROMIUM, or the first of the usual names on PATH."""
    if os.environ.get('CHROMIUM'):
        return os.environ['CHROMIUM']
    for name in ('chromium', 'chromium-browser', 'google-chrome', 'chrome'):
        found = shutil.which(name)
        if found:
            return found
    raise SystemExit('no Chromium found: install Debian\'s chromium or set CHROMIUM')


class Browser:
    """One headless Chromium; `page()` opens a tab."""

    def __init__(self, width=1280, height=900):
        self.profile = tempfile.mkdtemp(prefix='drawing-chromium-')
        commands_read, self.commands = os.pipe()
        self.replies, replies_write = os.pipe()
        flags = ['--headless=new', '--disable-gpu', '--no-first-run', '--no-default-browser-check',
                 '--disable-background-networking', '--disable-component-update',
                 '--disable-sync', '--disable-quic', '--disable-extensions',
                 '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
                 '--disable-backgrounding-occluded-windows', '--hide-scrollbars',
                 '--force-device-scale-factor=1', f'--window-size={width},{height}',
                 f'--user-data-dir={self.profile}', '--remote-debugging-pipe', 'about:blank']
        # Chromium refuses to start as root with its sandbox on; nobody else needs it off.
        if hasattr(os, 'geteuid') and os.geteuid() == 0:
            flags.insert(0, '--no-sandbox')
        # The protocol runs over file descriptors 3 (commands) and 4 (replies and events).
        self.process = subprocess.Popen(
            ['/bin/sh', '-c', f'exec "$0" "$@" 3<&{commands_read} 4>&{replies_write}',
             find_chromium(), *flags],
            pass_fds=(commands_read, replies_write), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(commands_read)
        os.close(replies_write)
        self.next_id = 0
        self.pending = {}
        self.listeners = []
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        buffer = b''
        while True:
            chunk = os.read(self.replies, 1 << 20)
            if not chunk:
                break
            buffer += chunk
            while b'\0' in buffer:
                message, buffer = buffer.split(b'\0', 1)
                reply = json.loads(message)
                if 'id' in reply:
                    with self.lock:
                        waiting = self.pending.pop(reply['id'], None)
                    if waiting is not None:
                        waiting.put(reply)
                else:
                    for listener in list(self.listeners):
                        listener(reply)
        with self.lock:
            for waiting in self.pending.values():
                waiting.put({'error': {'message': 'Chromium ended'}})

    def send(self, method, params=None, session=None, timeout=60):
        with self.lock:
            self.next_id += 1
            number = self.next_id
            waiting = self.pending[number] = queue.Queue()
        message = {'id': number, 'method': method, 'params': params or {}}
        if session:
            message['sessionId'] = session
        os.write(self.commands, json.dumps(message).encode() + b'\0')
        try:
            reply = waiting.get(timeout=timeout)
        except queue.Empty:
            raise TimeoutError(f'{method}: no reply in {timeout} s') from None
        if 'error' in reply:
            raise RuntimeError(f'{method}: {reply["error"]}')
        return reply.get('result', {})

    def page(self, downloads=None):
        return Page(self, downloads)

    def close(self):
        try:
            self.send('Browser.close', timeout=10)
        except (RuntimeError, TimeoutError, OSError):
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    """A tab: its console lines, its downloads, and a user's input."""

    def __init__(self, browser, downloads=None):
        self.browser = browser
        self.target = browser.send('Target.createTarget', {'url': 'about:blank'})['targetId']
        self.session = browser.send('Target.attachToTarget',
                                    {'targetId': self.target, 'flatten': True})['sessionId']
        self.lines = []
        self.finished_downloads = []
        self.changed = threading.Condition()
        self.guids = {}
        browser.listeners.append(self._event)
        self.send('Runtime.enable')
        self.send('Page.enable')
        if downloads:
            browser.send('Browser.setDownloadBehavior',
                         {'behavior': 'allow', 'downloadPath': downloads, 'eventsEnabled': True})

    def _event(self, event):
        method, params = event.get('method'), event.get('params', {})
        with self.changed:
            if method == 'Runtime.consoleAPICalled' and event.get('sessionId') == self.session:
                self.lines.append(' '.join(str(a.get('value', a.get('description', '')))
                                           for a in params.get('args', [])))
            elif method == 'Runtime.exceptionThrown' and event.get('sessionId') == self.session:
                details = params.get('exceptionDetails', {})
                self.lines.append('exception: ' + str(details.get('exception', {}).get(
                    'description', details.get('text'))))
            elif method == 'Browser.downloadWillBegin':
                self.guids[params['guid']] = params['suggestedFilename']
            elif method == 'Browser.downloadProgress' and params.get('state') == 'completed':
                self.finished_downloads.append(self.guids.get(params['guid'], params['guid']))
            else:
                return
            self.changed.notify_all()

    def send(self, method, params=None, timeout=60):
        return self.browser.send(method, params, self.session, timeout)

    def open(self, url):
        self.lines.clear()
        self.send('Page.navigate', {'url': url})

    def _wait(self, found, stopped, timeout, missing):
        """Waits for `found()` (a value, or None) until `stopped()` says why there is no point
        (a text, or None) or `timeout` seconds pass; `missing` says what was waited for."""
        deadline = time.monotonic() + timeout
        with self.changed:
            while True:
                value = found()
                if value is not None:
                    return value
                why = stopped()
                if why:
                    raise AssertionError(f'{missing}: {why}; the console said: {self.lines[-20:]}')
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f'{missing} in {timeout} s; the console said: '
                                       f'{self.lines[-20:]} (downloaded: {self.finished_downloads})')
                self.changed.wait(left)

    def wait_for_line(self, pattern, timeout=120, start=0):
        """The first console line from `start` on that matches `pattern` (a regular expression);
        waits for the program to print it, and fails at once when the program has ended without
        (the page says so on the console) or the page threw."""
        expression = re.compile(pattern)

        def found():
            return next((line for line in self.lines[start:] if expression.search(line)), None)

        def stopped():
            return next((f'it printed {line!r} first' for line in self.lines[start:]
                         if line.startswith(('The program has ended', 'The program stopped',
                                             'exception: '))), None)

        return self._wait(found, stopped, timeout, f'no console line matching {pattern!r}')

    def wait_for_download(self, name, timeout=120):
        def stopped():
            return next((f'it printed {line!r}' for line in self.lines
                         if line.startswith(('The program stopped', 'exception: ')) or
                         (line.startswith('The program has ended (status ') and
                          line != 'The program has ended (status 0).')), None)

        self._wait(lambda: True if name in self.finished_downloads else None, stopped, timeout,
                   f'{name} was not downloaded')

    def evaluate(self, expression, timeout=60):
        result = self.send('Runtime.evaluate', {'expression': expression, 'returnByValue': True,
                                                'awaitPromise': True}, timeout)
        if 'exceptionDetails' in result:
            raise RuntimeError(f'{expression}: {result["exceptionDetails"]}')
        return result['result'].get('value')

    def wait_until(self, expression, timeout=120):
        """Waits until the page's `expression` is true, checking at each of its frames."""
        return self.evaluate(
            'new Promise((resolve, reject) => { const end = performance.now() + '
            f'{timeout * 1000}; (function check() {{ try {{ if ({expression}) return resolve(true);'
            ' } catch (e) {} if (performance.now() > end) return reject(new Error("timed out"));'
            ' requestAnimationFrame(check); })(); })', timeout + 10)

    def canvas_pixels(self):
        """The canvas's own pixels: (width, height, RGBA bytes)."""
        value = self.evaluate(
            '(() => { const c = document.getElementById("canvas");'
            ' const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;'
            ' let s = ""; for (let i = 0; i < d.length; i += 8192)'
            ' s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));'
            ' return [c.width, c.height, btoa(s)]; })()')
        return value[0], value[1], base64.b64decode(value[2])

    def canvas_box(self):
        """The canvas's place on the page, in CSS pixels: (left, top, width, height)."""
        return self.evaluate('(() => { const r = document.getElementById("canvas")'
                             '.getBoundingClientRect(); return [r.left, r.top, r.width,'
                             ' r.height]; })()')

    def screenshot(self, clip=None):
        """The page as shown, PNG bytes (of `clip`, (x, y, width, height), if given)."""
        params = {'format': 'png'}
        if clip:
            params['clip'] = {'x': clip[0], 'y': clip[1], 'width': clip[2], 'height': clip[3],
                              'scale': 1}
        return base64.b64decode(self.send('Page.captureScreenshot', params)['data'])

    def key(self, key, code, virtual, text=None):
        """A key pressed and released as a keyboard does it."""
        down = {'type': 'keyDown', 'key': key, 'code': code, 'windowsVirtualKeyCode': virtual,
                'nativeVirtualKeyCode': virtual}
        if text:
            down['text'] = text
            down['unmodifiedText'] = text
        self.send('Input.dispatchKeyEvent', down)
        self.send('Input.dispatchKeyEvent', {'type': 'keyUp', 'key': key, 'code': code,
                                             'windowsVirtualKeyCode': virtual,
                                             'nativeVirtualKeyCode': virtual})

    def mouse(self, kind, x, y, button='none', buttons=0, **extra):
        self.send('Input.dispatchMouseEvent', {'type': kind, 'x': x, 'y': y, 'button': button,
                                               'buttons': buttons, 'clickCount': 1, **extra})

    def click(self, x, y):
        self.mouse('mouseMoved', x, y)
        self.mouse('mousePressed', x, y, 'left', 1)
        self.mouse('mouseReleased', x, y, 'left', 0)

    def close(self):
        self.browser.listeners.remove(self._event)
        try:
            self.browser.send('Target.closeTarget', {'targetId': self.target}, timeout=20)
        except (RuntimeError, TimeoutError):
            pass

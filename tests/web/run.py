#!/usr/bin/env python3
"""The browser build's tests, in headless Chromium against pages served on 127.0.0.1.

    tests/web/run.py WEB-BUILD LINUX-BUILD [--only NAME]... [--first-failure] [--screenshot FILE]
    tests/web/run.py FOLDER --outside
    tests/web/run.py WEB-BUILD --bench [--runs N]
    tests/web/run.py FOLDER --startup PAGE [--runs N]

WEB-BUILD is an emscripten build of the project (scripts/web makes it), LINUX-BUILD a desktop
build of the examples whose pictures the browser's must match. --outside checks an outside
project's build of the test program (FOLDER/web_probe.html, tests/consumer/web.sh makes it): its
frame exact, a key, Escape. Each check prints "passed: NAME"
or "FAILED: NAME: why"; the status is the number of failures. --bench runs the presenting
benchmark in a page and prints its table; --startup opens PAGE (a path under FOLDER) N times
and prints the median time from the start of loading to the first frame on the canvas, and the
workers the page started by then. Everything waits on the page's own signs (a console
line, a frame count, a finished download), each with a limit of minutes, never on a fixed time.
"""

import argparse
import io
import os
import shutil
import re
import subprocess
import sys
import tempfile
import time

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Browser, Server  # noqa: E402

WIDTH, HEIGHT = 97, 61  # web_probe's frame
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The ray tracers: the same picture, one on a thread a tile.
NOISY = ('raytrace', 'tiles')
EXAMPLES = {'gradient': 30, 'triangles': 1, 'raster': 40, 'raytrace': 16, 'tiles': 16, 'model': 1}


def pattern(x, y):
    """web_probe's pixel at (x, y), as (red, green, blue); its alpha, which varies, is not shown."""
    return ((x * 37 + y * 11) & 0xFF, (x * 5 ^ y * 91) & 0xFF, (x * y + 17) & 0xFF)


def address(server, page, *arguments):
    query = '&'.join('arg=' + argument.replace('/', '%2F') for argument in arguments)
    return server.url(page) + ('?' + query if query else '')


class Checks:
    def __init__(self, web, linux, only, first_failure=False, probe='tests/web/web_probe.html'):
        self.web, self.only = web, set(only or [])
        self.linux = os.path.abspath(linux) if linux else None
        self.probe_page = probe
        self.failures = 0
        self.first_failure = first_failure
        self.pictures = {}
        self.server = Server(web)
        self.browser = Browser()
        self.work = tempfile.mkdtemp(prefix='drawing-web-')

    def run(self, name, check, *arguments):
        if self.only and name not in self.only:
            return
        if self.failures and self.first_failure:
            return
        downloads = os.path.join(self.work, name)
        os.makedirs(downloads, exist_ok=True)
        page = self.browser.page(downloads)
        started = time.monotonic()
        try:
            note = check(page, downloads, *arguments)
            print(f'passed: {name} ({time.monotonic() - started:.1f} s)' +
                  (f': {note}' if note else ''), flush=True)
        except Exception as error:  # noqa: BLE001 (every failure is reported the same way)
            self.failures += 1
            print(f'FAILED: {name}: {error}', flush=True)
            print('  console: ' + ' | '.join(page.lines[-15:]), flush=True)
        finally:
            page.close()

    def close(self):
        self.browser.close()
        self.server.close()
        shutil.rmtree(self.work, ignore_errors=True)

    # --- the frame on the canvas and on the screen ---

    def probe(self, page, *arguments):
        page.open(address(self.server, self.probe_page, *arguments))
        page.wait_for_line(r'^ready 97 61$')

    def expect_blocks(self, page, block):
        """The screenshot of the canvas shows each frame pixel as a whole block × block square
        of device pixels."""
        left, top, shown_width, shown_height = page.canvas_box()
        shot = Image.open(io.BytesIO(page.screenshot(
            (left, top, shown_width, shown_height)))).convert('RGB')
        assert shot.size == (WIDTH * block, HEIGHT * block), f'the screenshot is {shot.size}'
        shown = shot.load()
        for y in range(HEIGHT * block):
            for x in range(WIDTH * block):
                assert shown[x, y] == pattern(x // block, y // block), \
                    f'device pixel {x},{y} is {shown[x, y]}, not {pattern(x // block, y // block)}'

    def frame_exact(self, page, downloads, scale, *more):
        self.probe(page, '--scale', str(scale), *more)
        width, height, pixels = page.canvas_pixels()
        assert (width, height) == (WIDTH, HEIGHT), f'the canvas is {width} x {height}'
        for y in range(HEIGHT):
            for x in range(WIDTH):
                i = (y * WIDTH + x) * 4
                got = tuple(pixels[i:i + 3])
                assert got == pattern(x, y) and pixels[i + 3] == 255, \
                    f'canvas pixel {x},{y} is {got}, not {pattern(x, y)}'
        left, top, shown_width, shown_height = page.canvas_box()
        assert (shown_width, shown_height) == (WIDTH * scale, HEIGHT * scale), \
            f'the canvas is shown {shown_width} x {shown_height}'
        # What the page shows: every frame pixel a whole scale × scale block, no smoothing.
        self.expect_blocks(page, scale)
        return f'{WIDTH} x {HEIGHT} at scale {scale}, canvas and screen exact'

    def without_isolation(self, page, downloads, check, *arguments):
        # A build without threads needs no cross-origin isolation: served without its two
        # headers, the page is as it is with them.
        isolated, self.server = self.server, Server(self.web, isolated=False)
        try:
            note = check(page, downloads, *arguments)
            assert page.evaluate('self.crossOriginIsolated') is False, 'the page was isolated'
            return note + ', served without cross-origin isolation'
        finally:
            self.server.close()
            self.server = isolated

    # --- input, as a user gives it ---

    def input_arrives(self, page, downloads):
        scale = 3
        self.probe(page, '--scale', str(scale))
        left, top, _, _ = page.canvas_box()

        def at(x, y):  # the middle of frame pixel (x, y) on the page
            return left + x * scale + 1.5, top + y * scale + 1.5

        mark = len(page.lines)
        page.click(*at(10, 20))
        page.wait_for_line(r'^mouse 10 20 buttons 1$', start=mark)
        page.wait_for_line(r'^mouse 10 20 buttons 0$', start=mark)
        page.mouse('mouseMoved', *at(50, 40))
        page.wait_for_line(r'^mouse 50 40 buttons 0$', start=mark)
        # The key by its place (W on a US keyboard, whatever the layout calls it) and by its name.
        page.key('w', 'KeyW', 87, 'w')
        page.wait_for_line(r'^key W place-w-pressed 1$', start=mark)
        page.wait_for_line(r'^text w$', start=mark)
        page.key('z', 'KeyW', 90, 'z')  # a French keyboard's key in W's place
        page.wait_for_line(r'^key Z place-w-pressed 1$', start=mark)
        page.key('é', 'Digit2', 50, 'é')
        page.wait_for_line(r'^text é$', start=mark)
        page.mouse('mouseWheel', *at(50, 40), deltaX=0, deltaY=-100)
        wheel = page.wait_for_line(r'^wheel ', start=mark)
        x, y = map(float, wheel.split()[1:])
        assert x == 0 and y > 0, f'a wheel turned away from the user gave {wheel!r}'

        # The page's own field keeps its keys: the program sees none of them.
        page.evaluate('(() => { const f = document.createElement("input"); f.id = "field";'
                      ' document.body.prepend(f); })()')
        field = page.evaluate('(() => { const r = document.getElementById("field")'
                              '.getBoundingClientRect(); return [r.left + 5, r.top + 5]; })()')
        left, top, _, _ = page.canvas_box()  # the field moved the canvas down
        page.click(*field)
        mark = len(page.lines)
        page.key('q', 'KeyQ', 81, 'q')
        page.wait_until('document.getElementById("field").value == "q"', 30)
        page.click(*at(1, 1))
        page.key('e', 'KeyE', 69, 'e')
        page.wait_for_line(r'^key E ', start=mark)
        stray = [line for line in page.lines[mark:] if re.match(r'^(key Q|text q)', line)]
        assert not stray, f'the field\'s key reached the program: {stray}'
        return 'mouse in frame pixels through scale 3, keys by place and name, text, wheel, field'

    def canvas_without_tabindex(self, page, downloads):
        # A page of one's own whose canvas has no tabindex (the library's page gives it one):
        # the picture still takes the keyboard when clicked.
        page.send('Page.addScriptToEvaluateOnNewDocument', {'source': (
            'const watch = new MutationObserver(() => { const c = document.getElementById('
            '"canvas"); if (c) { c.removeAttribute("tabindex"); watch.disconnect(); } });'
            ' watch.observe(document, {childList: true, subtree: true});')})
        self.probe(page)
        left, top, _, _ = page.canvas_box()
        mark = len(page.lines)
        page.click(left + 5, top + 5)
        page.key('w', 'KeyW', 87, 'w')
        page.wait_for_line(r'^key W place-w-pressed 1$', start=mark)
        return 'a click gives the picture the keyboard'

    def key_arrives(self, page, downloads):
        self.probe(page)
        mark = len(page.lines)
        page.key('w', 'KeyW', 87, 'w')
        page.wait_for_line(r'^key W place-w-pressed 1$', start=mark)
        page.wait_for_line(r'^text w$', start=mark)
        return 'the W key and its text'

    def events_in_order(self, page, downloads):
        # A key pressed and released in one task of the page (so within one frame of the
        # program's): the frame's events hold both, the press first.
        self.probe(page, '--events')
        left, top, _, _ = page.canvas_box()
        mark = len(page.lines)
        page.click(left + 5, top + 5)  # the canvas takes the keyboard's focus
        page.wait_for_line(r'^events .*release 1', start=mark)
        mark = len(page.lines)
        page.evaluate('(() => { const c = document.getElementById("canvas");'
                      ' for (const type of ["keydown", "keyup"]) c.dispatchEvent(new KeyboardEvent('
                      'type, {key: "w", code: "KeyW", keyCode: 87, bubbles: true})); })()')
        line = page.wait_for_line(r'^events .*key', start=mark)
        assert line == 'events keydown W, keyup W', f'the frame\'s events were {line!r}'
        return 'a press and a release within one frame, both, in order'

    def text_without_a_font_file(self, page, downloads):
        # DrawingText's default font in a page that packages no font file: the desktop's golden
        # picture, within the desktop test's tolerance (24 levels, 40 pixels).
        # A page that packages files loads them from its .data file, named in its .js.
        base = os.path.splitext(self.probe_page)[0]
        with open(os.path.join(self.web, base + '.js'), encoding='utf-8') as script:
            packaged = os.path.basename(base) + '.data' in script.read()
        assert not packaged, 'the page packages files'
        self.probe(page, '--text', 'text.png')
        page.wait_for_download('text.png', 300)
        golden = Image.open(os.path.join(ROOT, 'tests', 'golden', 'text.png')).convert('RGB')
        web = Image.open(os.path.join(downloads, 'text.png')).convert('RGB')
        assert web.size == golden.size, f'{web.size} against {golden.size}'
        differing = sum(1 for p, q in zip(web.getdata(), golden.getdata())
                        if max(abs(a - b) for a, b in zip(p, q)) > 24)
        assert differing <= 40, f'{differing} pixels differ from the golden picture'
        return f'the golden picture, {differing} pixels beyond the tolerance'

    def phone_viewport(self, page, downloads):
        # A phone (360 CSS pixels wide, 3 device pixels to each): the scaled window (582 CSS
        # pixels wide) shrinks whole to the page, and a tap still lands on the frame pixel under
        # it.
        page.send('Emulation.setDeviceMetricsOverride',
                  {'width': 360, 'height': 640, 'deviceScaleFactor': 3, 'mobile': True})
        self.probe(page, '--scale', '6')
        left, top, shown_width, shown_height = page.canvas_box()
        assert left + shown_width <= 360, f'the picture runs off the page: {left} + {shown_width}'
        ratio = shown_width / shown_height
        assert abs(ratio - WIDTH / HEIGHT) < 0.01, f'the picture is {shown_width} x {shown_height}'
        block = shown_width / WIDTH
        mark = len(page.lines)
        page.click(left + 48.5 * block, top + 30.5 * block)
        page.wait_for_line(r'^mouse 48 30 buttons 1$', start=mark)
        return f'shown {shown_width:.0f} x {shown_height:.0f}, a tap at frame pixel 48,30 lands there'

    def hidpi_blocks(self, page, downloads):
        # A screen of two device pixels to a CSS pixel: the scale counts CSS pixels (as a
        # Wayland output's scale counts logical ones), so a window scaled 3 shows every frame
        # pixel as a block of 6 × 6 device pixels, whole.
        page.send('Emulation.setDeviceMetricsOverride',
                  {'width': 800, 'height': 600, 'deviceScaleFactor': 2, 'mobile': False})
        scale, block = 3, 6
        self.probe(page, '--scale', str(scale))
        left, top, shown_width, shown_height = page.canvas_box()
        assert (shown_width, shown_height) == (WIDTH * scale, HEIGHT * scale), \
            f'the canvas is shown {shown_width} x {shown_height} CSS pixels'
        self.expect_blocks(page, block)
        return f'{WIDTH} x {HEIGHT} in whole blocks of {block} device pixels at device scale 2'

    def waiting_gets_input(self, page, downloads, how):
        # A loop that waits on a key without drawing still lets the page deliver it.
        page.open(address(self.server, self.probe_page, how))
        page.wait_for_line(r'^waiting$')
        page.key('g', 'KeyG', 71, 'g')
        page.wait_for_line(r'^got g$')
        page.wait_for_line(r'^ready 97 61$')
        return 'the key arrived while the program waited'

    def escape_ends(self, page, downloads, *arguments):
        self.probe(page, *arguments)
        title = page.evaluate('document.title')
        page.key('Escape', 'Escape', 27)
        page.wait_for_line(r'^Exiting$')
        page.wait_for_line(r'^The program has ended \(status 0\)\.$')
        status = page.evaluate('document.getElementById("status").textContent')
        assert status == 'The program has ended (status 0).', f'the page says {status!r}'
        after = page.lines[page.lines.index('Exiting') + 1:]
        assert after == ['The program has ended (status 0).'], \
            f'after "Exiting" the console said: {after}'
        # The end said once, and the title left as the program set it.
        assert page.evaluate('document.title') == title, \
            f'the title became {page.evaluate("document.title")!r}, not {title!r}'
        return '"Exiting", and the page says the program has ended'

    # --- the examples, against the desktop's pictures ---

    def desktop_picture(self, name, *arguments):
        folder = tempfile.mkdtemp(dir=self.work)
        env = dict(os.environ, SDL_VIDEODRIVER='offscreen')
        subprocess.run([os.path.join(self.linux, 'examples', name), *arguments], cwd=folder,
                       env=env, check=True, stdout=subprocess.DEVNULL, timeout=600)
        return folder

    def same_picture(self, first, second):
        a = Image.open(first).convert('RGBA')
        b = Image.open(second).convert('RGBA')
        assert a.size == b.size, f'{a.size} against {b.size}'
        if a.tobytes() != b.tobytes():
            differing = sum(1 for p, q in zip(a.getdata(), b.getdata()) if p != q)
            raise AssertionError(f'{differing} of {a.size[0] * a.size[1]} pixels differ')

    def example_matches_desktop(self, page, downloads, name, frames, *file):
        saved = f'web-{name}.png'
        page.open(address(self.server, f'examples/{name}.html', *file, '--frames', str(frames),
                          '--save', saved))
        page.wait_for_download(saved, 600)
        # main returns once the frames are saved: the page says so, and nothing is thrown after
        # (the runtime's own ending is no error for the console).
        page.wait_for_line(r'^The program has ended \(status 0\)\.$')
        page.evaluate('0')  # a round trip: whatever the ending threw has reached the console
        thrown = [line for line in page.lines if line.startswith('exception: ')]
        assert not thrown, f'the page threw as the program ended: {thrown}'
        desktop = self.desktop_picture(name, *(f.replace('/models/', MODELS) for f in file),
                                       '--frames', str(frames), '--save', 'linux.png')
        web, linux = os.path.join(downloads, saved), os.path.join(desktop, 'linux.png')
        if name not in NOISY:
            self.same_picture(web, linux)
            return f'{frames} frames, the download pixel for pixel the desktop\'s picture'
        # A ray that grazes an edge may land either side of it under another compiler and libm:
        # the picture is the desktop's within the sampling's noise, and both tracers agree.
        a, b = Image.open(web).convert('RGB'), Image.open(linux).convert('RGB')
        differences = [abs(p - q) for u, v in zip(a.getdata(), b.getdata()) for p, q in zip(u, v)]
        mean = sum(differences) / len(differences)
        close = sum(1 for d in differences if d <= 8) / len(differences)
        assert mean < 1.5 and close > 0.98, f'mean difference {mean:.2f}, {close:.1%} within 8'
        self.pictures[name] = web
        if len(self.pictures) == len(NOISY):
            self.same_picture(*self.pictures.values())
        return f'mean difference {mean:.2f} from the desktop\'s, {close:.1%} within 8 levels'

    def example_runs(self, page, downloads, name, screenshot=None):
        page.open(address(self.server, f'examples/{name}.html'))
        page.wait_until('Module.drawingFrames >= 3', 300)
        first, started = page.evaluate('[Module.drawingFrames, performance.now()]')
        page.wait_until(f'performance.now() - {started} >= 2000', 60)
        last, ended = page.evaluate('[Module.drawingFrames, performance.now()]')
        rate = (last - first) * 1000 / (ended - started)
        # The examples' frame clock paces them at 60 frames a second: a busy machine may show
        # fewer, never more.
        assert rate < 66, f'{rate:.0f} frames a second, faster than the examples\' clock of 60'
        width, height, pixels = page.canvas_pixels()
        lit = sum(1 for i in range(0, len(pixels), 4) if any(pixels[i:i + 3]))
        assert lit > width * height // 20, f'only {lit} of {width * height} pixels are drawn'
        if screenshot:  # the page around the picture, for the README
            right, bottom = page.evaluate(
                '(() => { const c = document.getElementById("canvas").getBoundingClientRect();'
                ' const s = document.getElementById("output").getBoundingClientRect();'
                ' return [Math.max(c.right, 480) + 12, s.bottom + 12]; })()')
            with open(screenshot, 'wb') as file:
                file.write(page.screenshot((0, 0, right, bottom)))
        page.key('Escape', 'Escape', 27)
        page.wait_for_line(r'^Exiting$')
        return f'{rate:.0f} frames a second in the page, {width} x {height}'

    def clock_waits_in_the_browser(self, page, downloads):
        # The frame clock on the page's own thread hands each wait to the browser (a timer),
        # never holding the thread until its own clock says the time has come: so with the page's
        # clock stopped, the waits still end and the frames go on.
        page.open(address(self.server, 'examples/gradient.html'))
        page.wait_until('Module.drawingFrames >= 3', 300)
        shown = page.evaluate('(() => { const now = performance.now(); '
                              'performance.now = () => now; return Module.drawingFrames; })()')
        page.wait_until(f'Module.drawingFrames >= {shown + 5}', 120)
        page.key('Escape', 'Escape', 27)
        page.wait_for_line(r'^Exiting$')
        return 'five frames more with performance.now() stopped'

    # --- recording and saving into downloads ---

    def gif_downloads(self, page, downloads):
        frames = 5  # the ray tracer's picture changes every frame
        page.open(address(self.server, 'examples/raytrace.html', '--frames', str(frames),
                          '--save', 'last.png', '--record', 'out.gif'))
        page.wait_for_download('out.gif', 600)
        page.wait_for_download('last.png', 60)
        gif = os.path.join(downloads, 'out.gif')
        probed = subprocess.run(['ffprobe', '-v', 'error', '-count_frames', '-show_entries',
                                 'stream=codec_name,nb_read_frames', '-of', 'compact=p=0:nk=1',
                                 gif], check=True, capture_output=True, text=True, timeout=300)
        assert probed.stdout == f'gif|{frames}\n', f'ffprobe says {probed.stdout!r}'
        last = subprocess.run(['ffmpeg', '-v', 'error', '-i', gif, '-vf',
                               f'select=eq(n\\,{frames - 1})', '-f', 'rawvideo', '-pix_fmt',
                               'rgb24', '-'], check=True, capture_output=True, timeout=300).stdout
        saved = Image.open(os.path.join(downloads, 'last.png')).convert('RGB').tobytes()
        assert len(last) == len(saved), f'{len(last)} bytes against {len(saved)}'
        error = sum(abs(p - q) for p, q in zip(last, saved)) / len(saved)
        assert error <= 8, f'the last frame is {error:.1f} levels from the saved picture'
        # main's return ends the page's program, and the page throws nothing as it ends (the
        # ending's ExitStatus once reached the console, and stopped the wait for a download).
        page.wait_for_line(r'^The program has ended \(status 0\)\.$')
        page.evaluate('0')  # every console event sent before the answer has arrived
        thrown = [line for line in page.lines if line.startswith('exception: ')]
        assert not thrown, f'the page threw as the program ended: {thrown}'
        return f'ffmpeg decodes {frames} frames; the last is {error:.2f} levels from the picture'

    def folder_downloads(self, page, downloads):
        """--record DIR: each frame, written on the recorder's worker thread, is a download."""
        frames = 3
        page.open(address(self.server, 'examples/gradient.html', '--frames', str(frames),
                          '--save', 'last.png', '--record', 'frames'))
        names = [f'frame-{number:06d}.png' for number in range(1, frames + 1)]
        for name in names:
            page.wait_for_download(name, 300)
        page.wait_for_line(r'^The program has ended \(status 0\)\.$')
        sizes = {Image.open(os.path.join(downloads, name)).size for name in names}
        assert len(sizes) == 1, f'the frames differ in size: {sizes}'
        return f'{", ".join(names)} downloaded, each {sizes.pop()}'

    def video_says_why(self, page, downloads):
        page.open(address(self.server, 'examples/gradient.html', '--record', 'v.mp4'))
        line = page.wait_for_line('ffmpeg')
        assert 'web page cannot run' in line, line
        return line

    def screenshot_key(self, page, downloads):
        page.open(address(self.server, 'examples/triangles.html'))
        page.wait_until('Module.drawingFrames >= 2', 300)
        page.key('F12', 'F12', 123)
        page.wait_for_download('screenshot-0001.png', 120)
        shot = Image.open(os.path.join(downloads, 'screenshot-0001.png'))
        width, height, _ = page.canvas_pixels()
        assert shot.size == (width, height), f'the screenshot is {shot.size}'
        # A page that keeps its files: the next one stays in the page's memory, and the one
        # after, with downloads back on, is the next download.
        page.evaluate('Module.drawingDownloads = false')
        page.key('F12', 'F12', 123)
        page.wait_for_line('screenshot saved to screenshot-0002.png')
        kept = page.evaluate('Module.FS.analyzePath("screenshot-0002.png").exists')
        page.evaluate('Module.drawingDownloads = true')
        page.key('F12', 'F12', 123)
        page.wait_for_download('screenshot-0003.png', 120)
        assert kept, 'the kept screenshot is not in the page\'s files'
        assert 'screenshot-0002.png' not in page.finished_downloads, 'a kept file was downloaded'
        return (f'F12 downloads screenshot-0001.png, {shot.size[0]} x {shot.size[1]}; '
                'Module.drawingDownloads = false keeps one in the page')


MODELS = '/usr/share/assimp/models/OBJ/'


def bench(web, runs):
    server, browser = Server(web), Browser()
    try:
        page = browser.page()
        page.open(server.url('tests/web/web_present_bench.html') +
                  f'?arg=--benchmark_repetitions={runs}&arg=--benchmark_report_aggregates_only'
                  '=true&arg=--benchmark_min_time=0.5')
        shown = 0
        deadline = time.monotonic() + 1800
        while 'ended' not in page.evaluate('document.getElementById("status").textContent'):
            if time.monotonic() > deadline:
                raise SystemExit('the benchmark did not end in 30 minutes')
            page.wait_for_line('.', 60, shown) if len(page.lines) == shown else None
            for line in page.lines[shown:]:
                print(line, flush=True)
            shown = len(page.lines)
        for line in page.lines[shown:]:
            print(line, flush=True)
        # The ratio to the page's limit, from this one run.
        medians = dict(re.findall(r'^(BM_\w+?)(?:/real_time)?_median\s+([\d.]+) ms', '\n'.join(page.lines), re.M))
        if 'BM_RenderFrame' in medians and 'BM_BarePutImageData' in medians:
            ratio = float(medians['BM_RenderFrame']) / float(medians['BM_BarePutImageData'])
            threads = page.evaluate('typeof SharedArrayBuffer != "undefined" && typeof HEAPU8 != '
                                    '"undefined" && '
                                    'HEAPU8.buffer instanceof SharedArrayBuffer')
            print(f'renderFrame / bare putImageData: {ratio:.2f} '
                  f'({"with" if threads else "without"} threads\' shared memory)', flush=True)
        page.close()
    finally:
        browser.close()
        server.close()


# Before the page's own scripts: the moment of the first frame put on a canvas, and a count of the
# workers started.
WATCH_PAGE = '''
  window.drawingWatch = {firstFrame: null, workers: 0};
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function(...args) {
    if (drawingWatch.firstFrame === null) drawingWatch.firstFrame = performance.now();
    return put.apply(this, args);
  };
  const PageWorker = window.Worker;
  window.Worker = function(...args) { drawingWatch.workers++; return new PageWorker(...args); };
'''


def startup(folder, page_path, runs):
    server, browser = Server(folder), Browser()
    times, workers = [], set()
    try:
        for _ in range(runs):
            page = browser.page()
            page.send('Page.addScriptToEvaluateOnNewDocument', {'source': WATCH_PAGE})
            page.open(server.url(page_path))
            page.wait_until('drawingWatch.firstFrame !== null', 300)
            first, started = page.evaluate('[drawingWatch.firstFrame, drawingWatch.workers]')
            times.append(first)
            workers.add(started)
            page.close()
    finally:
        browser.close()
        server.close()
    times.sort()
    print(f'{page_path}: first frame {times[len(times) // 2]:.0f} ms after the start of loading '
          f'(median of {runs}; {times[0]:.0f} to {times[-1]:.0f}), workers started: '
          f'{" or ".join(map(str, sorted(workers)))}')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('web')
    parser.add_argument('linux', nargs='?')
    parser.add_argument('--only', action='append')
    parser.add_argument('--screenshot')
    parser.add_argument('--bench', action='store_true')
    parser.add_argument('--outside', action='store_true')
    parser.add_argument('--startup', metavar='PAGE')
    parser.add_argument('--first-failure', action='store_true', help='stop at the first failure')
    parser.add_argument('--runs', type=int, default=5)
    options = parser.parse_args()
    if options.bench:
        bench(options.web, options.runs)
        return 0
    if options.startup:
        startup(options.web, options.startup, options.runs)
        return 0
    if options.outside:
        checks = Checks(options.web, None, options.only, options.first_failure, 'web_probe.html')
        try:
            checks.run('outside-frame-exact-scale-1', checks.frame_exact, 1)
            checks.run('outside-frame-exact-scale-3', checks.frame_exact, 3)
            checks.run('outside-key-arrives', checks.key_arrives)
            checks.run('outside-escape-ends', checks.escape_ends)
        finally:
            checks.close()
        print(f'{checks.failures} failed' if checks.failures else 'all passed')
        return min(checks.failures, 100)
    if not options.linux:
        parser.error('the desktop build to compare with is needed')
    checks = Checks(options.web, options.linux, options.only, options.first_failure)
    try:
        checks.run('frame-exact-scale-1', checks.frame_exact, 1)
        checks.run('frame-exact-scale-3', checks.frame_exact, 3)
        checks.run('frame-exact-frame-loop', checks.frame_exact, 2, '--frame-loop')
        if not os.path.exists(os.path.join(options.web, 'tests/web/web_probe.worker.js')):
            checks.run('frame-exact-without-isolation', checks.without_isolation,
                       checks.frame_exact, 3)  # a build without threads
        checks.run('input-arrives', checks.input_arrives)
        checks.run('events-in-order', checks.events_in_order)
        checks.run('canvas-without-tabindex', checks.canvas_without_tabindex)
        checks.run('text-without-a-font-file', checks.text_without_a_font_file)
        checks.run('phone-viewport', checks.phone_viewport)
        checks.run('hidpi-blocks', checks.hidpi_blocks)
        checks.run('waiting-with-the-input-state', checks.waiting_gets_input, '--wait-for-key')
        checks.run('waiting-with-poll', checks.waiting_gets_input, '--wait-with-poll')
        checks.run('escape-ends', checks.escape_ends)
        checks.run('escape-ends-frame-loop', checks.escape_ends, '--frame-loop')
        for name, frames in EXAMPLES.items():
            checks.run(f'{name}-matches-desktop', checks.example_matches_desktop, name, frames)
        checks.run('model-reads-packaged-files', checks.example_matches_desktop, 'model', 1,
                   '/models/spider.obj')
        for name in EXAMPLES:
            checks.run(f'{name}-runs', checks.example_runs, name,
                       options.screenshot if name == 'model' else None)
        checks.run('clock-waits-in-the-browser', checks.clock_waits_in_the_browser)
        checks.run('gif-downloads', checks.gif_downloads)
        checks.run('folder-downloads', checks.folder_downloads)
        checks.run('video-says-why', checks.video_says_why)
        checks.run('screenshot-key', checks.screenshot_key)
    finally:
        checks.close()
    print(f'{checks.failures} failed' if checks.failures else 'all passed')
    return min(checks.failures, 100)


if __name__ == '__main__':
    sys.exit(main())

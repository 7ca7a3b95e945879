"""Finding and running the sdts-import program, which does all the work of the algorithms.

The program runs with --progress=json: every line it writes on standard error is one JSON
object (a phase's percentage, a batch's events, a note, the error line), which drives the
algorithm's feedback. A cancelled feedback sends the program SIGINT, as Ctrl-C would: the
program stops within a block of rows and removes what it had begun, and the run waits for it.
What a run leaves behind is the program's doing alone: nothing when it failed or was stopped.
"""

import json
import os
import selectors
import shlex
import shutil
import signal
import stat
import time

from qgis.core import QgsProcessingException

PROGRAM_NAME = 'sdts-import'
# The Processing setting (Options > Processing > Providers > SDTS DEM) naming the program.
SETTING_PROGRAM = 'SDTS_IMPORT_PROGRAM'

# How often a running program's feedback is polled for a cancel, and how long a program told
# to stop may take before it is killed (it stops within a block of rows; a kill leaves its
# private directories for the next run to remove).
POLL_SECONDS = 0.1
STOP_GRACE_SECONDS = 30.0

# The program's error line when it is not in JSON mode (usage errors).
ERROR_PREFIX = 'sdts-import: error: '
DETAIL_PREFIX = 'sdts-import: detail: '


def bundled_program():
    """The program installed inside the plugin (bin/ beside this file), or None."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'bin', PROGRAM_NAME)
    if not os.path.isfile(path):
        return None
    # QGIS's "Install from ZIP" writes the files without their modes: give the program back
    # its execute bits where the plugin's folder allows it.
    if not os.access(path, os.X_OK):
        try:
            mode = os.stat(path).st_mode
            os.chmod(path, mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
        except OSError:
            return None
    return path


def find_program(configured=''):
    """The program to run: the plugin's own, else the one on PATH, else the configured path.

    Raises QgsProcessingException naming the places looked at when there is none.
    """
    path = bundled_program() or shutil.which(PROGRAM_NAME)
    if path:
        return path
    if configured and os.path.isfile(configured) and os.access(configured, os.X_OK):
        return os.path.abspath(configured)
    where = 'the plugin\'s bin/ folder, PATH'
    if configured:
        where += ' and the configured path {}'.format(configured)
    raise QgsProcessingException(
        '{} was not found in {}; set its path under Settings > Options > Processing > '
        'Providers > SDTS DEM'.format(PROGRAM_NAME, where))


def srs_argument(crs):
    """A coordinate system for --t-srs: its EPSG code when it has one, else its WKT."""
    if crs is None or not crs.isValid():
        return None
    authid = crs.authid()
    if authid.upper().startswith('EPSG:'):
        return authid
    return crs.toWkt(crs.WKT_PREFERRED)


class RunResult:
    """How a run of the program ended."""

    def __init__(self, status, output, error, detail, canceled):
        self.status = status        # the exit status; 128 + N when ended by signal N
        self.output = output        # standard output, whole
        self.error = error          # the error line's text, or None
        self.detail = detail        # what the layers below reported (--verbose), or None
        self.canceled = canceled    # the feedback was cancelled while it ran

    def raise_on_failure(self):
        """Raises QgsProcessingException with the program's own error text unless it succeeded."""
        if self.status == 0:
            return
        if self.error:
            raise QgsProcessingException(self.error)
        raise QgsProcessingException('{} ended with status {}'.format(PROGRAM_NAME, self.status))


def run(program, arguments, feedback, on_event=None, progress=True):
    """Runs program with arguments, with --progress=json unless progress is false (info has
    no progress) and with --verbose (what the layers below reported on failure goes to the
    feedback's log), waiting until it ends.

    on_event(obj) receives every JSON object of standard error but the error line and notes
    (progress, batch events); notes go to the feedback as information. A cancelled feedback
    stops the program with SIGINT. Returns a RunResult; raises OSError when the program
    cannot be started.
    """
    argv = [program] + list(arguments) + (['--progress=json'] if progress else []) + ['--verbose']
    if feedback is not None:
        feedback.pushCommandInfo(' '.join(shlex.quote(a) for a in argv))
    process = _Process(argv)
    error = None
    detail = None
    canceled = False
    lines = process.lines(lambda: feedback is not None and feedback.isCanceled())
    try:
        for line in lines:
            obj = _json_object(line)
            if obj is None:
                # Usage errors come as plain text; anything else is passed on as it is.
                if line.startswith(ERROR_PREFIX):
                    error = line[len(ERROR_PREFIX):]
                elif line.startswith(DETAIL_PREFIX):
                    detail = line[len(DETAIL_PREFIX):]
                elif feedback is not None and line:
                    feedback.pushConsoleInfo(line)
            elif 'error' in obj and 'transfer' not in obj:
                error = str(obj['error'])
                detail = obj.get('detail', detail)
            elif 'note' in obj:
                if feedback is not None:
                    feedback.pushInfo(str(obj['note']))
            elif on_event is not None:
                on_event(obj)
        canceled = process.stopped
    finally:
        lines.close()
        status = process.wait()
    output = process.output()
    if feedback is not None and detail:
        feedback.pushDebugInfo(detail)
    return RunResult(status, output, error, detail, canceled)


def _json_object(line):
    if not line.startswith('{'):
        return None
    try:
        obj = json.loads(line)
    except ValueError:
        return None
    return obj if isinstance(obj, dict) else None


class _Process:
    """The program as a child process with its standard output and error read through pipes.

    Started with posix_spawn so that SIGINT and SIGTERM reach it with their default
    disposition and unblocked, whatever QGIS's threads ignore or block (a program started
    with SIGINT ignored keeps it ignored, and could then not be cancelled); its standard
    input is /dev/null.
    """

    def __init__(self, argv):
        self._out = bytearray()
        self.stopped = False
        self._status = None
        self._read_to_end = False
        out_read, out_write = os.pipe()
        err_read, err_write = os.pipe()
        try:
            actions = [
                (os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
                (os.POSIX_SPAWN_DUP2, out_write, 1),
                (os.POSIX_SPAWN_DUP2, err_write, 2),
            ]
            self._pid = os.posix_spawn(
                argv[0], argv, os.environ, file_actions=actions,
                setsigdef=(signal.SIGINT, signal.SIGTERM, signal.SIGPIPE), setsigmask=())
        except BaseException:
            os.close(out_read)
            os.close(err_read)
            raise
        finally:
            os.close(out_write)
            os.close(err_write)
        self._fds = {out_read: 'out', err_read: 'err'}

    def lines(self, canceled):
        """Yields every line of standard error as it comes, polling canceled() meanwhile and
        stopping the program when it says so; standard output is kept whole (output())."""
        selector = selectors.DefaultSelector()
        for fd, name in self._fds.items():
            selector.register(fd, selectors.EVENT_READ, name)
        partial = b''  # standard error's unfinished line
        signal_time = None
        try:
            while selector.get_map():
                for key, _ in selector.select(POLL_SECONDS):
                    data = os.read(key.fd, 65536)
                    if key.data == 'out':
                        self._out += data
                    elif data:
                        *complete, partial = (partial + data).split(b'\n')
                        for line in complete:
                            yield line.decode('utf-8', 'replace').rstrip('\r')
                    elif partial:
                        yield partial.decode('utf-8', 'replace')
                    if not data:
                        selector.unregister(key.fd)
                if not self.stopped and canceled():
                    self.stop()
                    signal_time = time.monotonic()
                elif signal_time is not None and \
                        time.monotonic() - signal_time > STOP_GRACE_SECONDS:
                    self._kill(signal.SIGKILL)
                    signal_time = None
            self._read_to_end = True
        finally:
            selector.close()
            self._close_pipes()

    def _close_pipes(self):
        for fd in self._fds:
            os.close(fd)
        self._fds = {}

    def stop(self):
        """Asks the program to stop, as Ctrl-C does."""
        self.stopped = True
        self._kill(signal.SIGINT)

    def _kill(self, signum):
        if self._status is None:
            try:
                os.kill(self._pid, signum)
            except ProcessLookupError:
                pass

    def wait(self):
        """Waits for the program to end (stopping it first when its output was not read to
        the end) and gives its exit status, 128 + N when ended by signal N."""
        if self._status is None:
            if not self._read_to_end:
                self.stop()
                self._close_pipes()
            _, raw = os.waitpid(self._pid, 0)
            code = os.waitstatus_to_exitcode(raw)
            self._status = 128 - code if code < 0 else code
        return self._status

    def output(self):
        return self._out.decode('utf-8', 'replace')
